#!/usr/bin/env bash
# Side by side, in one run: the same payload packed by the brimstead builder and by NSIS's makensis
# (LZMA, solid, 8 MB dictionary), each installer run silently under Wine into an empty folder, in
# alternation, next to a plain copy of the tree by a Win32 program (xcopy) as the floor. Prints
# medians and ratios: installer size, build time, install wall time and CPU, peak memory of the
# installing process.
#   [CHUNK_SIZE=BYTES] bench/installer_speed.sh [ROUNDS] [MEGABYTES] [FILES]
# CHUNK_SIZE sets the brimstead project's [archive] chunk_size (the builder's default otherwise).
# The payload is taken from this machine: shared libraries and documentation, a deterministic
# selection in sorted order (the figures say what it came to). Needs the trees built (scripts/test
# or scripts/demo); installs nsis and time when they are missing.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
rounds=${1:-5} megabytes=${2:-200} files=${3:-5155}

need=()
command -v makensis >/dev/null || need+=(nsis)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" = 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi

if can_run_win32; then
  loader=/usr/lib/wine/wine engine=$build/bin/brimstead-engine.exe nsis_target=x86-unicode bits=32
else
  loader=/usr/lib/wine/wine64 engine=$build/bin64/brimstead-engine.exe nsis_target=amd64-unicode bits=64
fi
[ -x "$build/bin/brimstead" ] && [ -f "$engine" ] || { echo "build the trees first (scripts/test)" >&2; exit 2; }

work=$(mktemp -d /tmp/brimstead-speed-XXXXXX)
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The payload: documentation files (in path order) up to a fifth of the size or the file count
# less a tenth, then shared libraries (in path order) up to the size and the count. Only names
# that every installer and Windows take, and no hard links (NSIS stores a file's data once
# however often it occurs, which would measure the payload rather than the installers).
select_payload() {
  local limit=$((megabytes * 1024 * 1024)) docs_limit=$((megabytes * 1024 * 1024 / 5))
  local total=0 count=0 size path
  declare -A seen  # Windows takes one of two names that differ only in case
  while IFS= read -r path; do
    [ "$count" -lt $((files * 9 / 10)) ] || break
    [ -z "${seen[${path,,}]:-}" ] || continue
    seen[${path,,}]=1
    size=$(stat -c %s "$path")
    [ $((total + size)) -le "$docs_limit" ] || continue
    echo "$path"; total=$((total + size)); count=$((count + 1))
  done < <(find /usr/share/doc -type f -links 1 -regex '[-A-Za-z0-9_./+]*' | LC_ALL=C sort)
  while IFS= read -r path; do
    [ "$count" -lt "$files" ] || break
    size=$(stat -c %s "$path")
    [ $((total + size)) -le "$limit" ] || continue
    echo "$path"; total=$((total + size)); count=$((count + 1))
  done < <(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -links 1 -name '*.so*' -regex '[-A-Za-z0-9_./+]*' |
           LC_ALL=C sort)
}
mkdir -p "$work/product/payload"
select_payload | while IFS= read -r path; do
  case $path in
    /usr/lib/*) dest=$work/product/payload/lib/${path#/usr/lib/x86_64-linux-gnu/} ;;
    *) dest=$work/product/payload/doc/${path#/usr/share/doc/} ;;
  esac
  mkdir -p "$(dirname "$dest")"
  cp "$path" "$dest"
done
payload_files=$(find "$work/product/payload" -type f | wc -l)
payload_bytes=$(du -sb "$work/product/payload" | cut -f1)

cat >"$work/product/bench.toml" <<TOML
[product]
name = "Speed Bench"
version = "1.0"
[options]
uninstaller = false
no_greeting_page = true
no_completion_notice = true
${CHUNK_SIZE:+[archive]
chunk_size = $CHUNK_SIZE}
[[files]]
source = "payload/**"
TOML
cat >"$work/product/bench.nsi" <<NSI
Unicode true
Target $nsis_target
SetCompressor /SOLID /FINAL lzma
SetCompressorDictSize 8
Name "Speed Bench"
OutFile "nsis-setup.exe"
InstallDir "C:\\bench-nsis"
RequestExecutionLevel user
ShowInstDetails nevershow
Section
  SetOutPath "\$INSTDIR"
  File /r "payload/*"
SectionEnd
NSI

# Wall seconds, user + system CPU seconds and peak resident kilobytes of one command, on one line.
measure() {
  /usr/bin/time -q -f "%e %U %S %M" -o "$work/time.txt" "$@" </dev/null >"$work/output.txt" 2>&1 || true
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

cd "$work/product"
read -r bs_build bs_build_cpu _ < <(measure "$build/bin/brimstead" build bench.toml -o "$work/bs-setup.exe" --engine "$engine" -q)
[ -f "$work/bs-setup.exe" ] || { cat "$work/output.txt" >&2; echo "the brimstead build failed" >&2; exit 1; }
read -r nsis_build nsis_build_cpu _ < <(measure makensis -V1 bench.nsi)
[ -f nsis-setup.exe ] || { cat "$work/output.txt" >&2; echo "the NSIS build failed" >&2; exit 1; }
mv nsis-setup.exe "$work/"
bs_size=$(stat -c %s "$work/bs-setup.exe") nsis_size=$(stat -c %s "$work/nsis-setup.exe")

export WINEPREFIX=$work/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cp -a "$build/wine-pristine" "$WINEPREFIX" 2>/dev/null || WINEARCH=win64 "$loader" wineboot -i >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1 || true
"$loader" cmd /c exit </dev/null >/dev/null 2>&1
drive_c=$WINEPREFIX/drive_c
payload_win="Z:$(echo "$work/product/payload" | tr / '\\')"

installed_ok() {  # folder: the whole payload arrived, byte for byte
  diff -rq "$work/product/payload" "$1" >/dev/null
}
run() {  # name: one measured installation into an empty folder
  local target
  case $1 in
    brimstead) target=$drive_c/bench-bs; rm -rf "$target"; sync
      measure "$loader" "$work/bs-setup.exe" /silent '/d:C:\bench-bs' ;;
    nsis) target=$drive_c/bench-nsis; rm -rf "$target"; sync
      measure "$loader" "$work/nsis-setup.exe" /S '/D=C:\bench-nsis' ;;
    copy) target=$drive_c/bench-copy; rm -rf "$target"; sync
      measure "$loader" xcopy /E /I /Q /Y "$payload_win" 'C:\bench-copy' ;;
  esac
  installed_ok "$target" || { echo "$1: the installed tree differs from the payload" >&2; exit 1; }
}

: >"$work/results.txt"
for r in $(seq "$rounds"); do
  for tool in brimstead nsis copy; do
    echo "$tool $(run "$tool")" | tee -a "$work/results.txt" | sed "s/^/round $r: /" >&2
  done
done

median() {  # tool column
  awk -v t="$1" -v c="$2" '$1 == t { print $c }' "$work/results.txt" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

bs_wall=$(median brimstead 2) nsis_wall=$(median nsis 2) copy_wall=$(median copy 2)
bs_cpu=$(median brimstead 3) nsis_cpu=$(median nsis 3) copy_cpu=$(median copy 3)
bs_mem=$(median brimstead 4) nsis_mem=$(median nsis 4) copy_mem=$(median copy 4)

cat <<REPORT
Payload: $payload_files files, $((payload_bytes / 1024 / 1024)) MB; $rounds rounds in alternation; $bits-bit installers${CHUNK_SIZE:+; brimstead chunks of $CHUNK_SIZE bytes}
under $("$loader" --version); $(nproc) cores; $(date -u +%Y-%m-%d).

| | Brimstead | NSIS (LZMA solid, 8 MB) | plain copy (xcopy) | Brimstead / NSIS | Brimstead / copy |
|---|---|---|---|---|---|
| installer size (bytes) | $bs_size | $nsis_size | — | $(ratio "$bs_size" "$nsis_size") | — |
| build, wall s (CPU s) | $bs_build ($bs_build_cpu) | $nsis_build ($nsis_build_cpu) | — | $(ratio "$bs_build" "$nsis_build") | — |
| silent install, wall s | $bs_wall | $nsis_wall | $copy_wall | $(ratio "$bs_wall" "$nsis_wall") | $(ratio "$bs_wall" "$copy_wall") |
| install CPU s (user + sys) | $bs_cpu | $nsis_cpu | $copy_cpu | $(ratio "$bs_cpu" "$nsis_cpu") | $(ratio "$bs_cpu" "$copy_cpu") |
| peak memory of the process, KB | $bs_mem | $nsis_mem | $copy_mem | $(ratio "$bs_mem" "$nsis_mem") | — |
REPORT
