#!/usr/bin/env bash
# The extraction phase of several engines, side by side: the same two products (many small files
# in subfolders; a few large files) built once per engine, installed silently under Wine into an
# empty folder, the engines in alternation. Prints each run and the medians of wall time,
# user + system CPU and peak memory of the installing process.
#   [ROUNDS=5] [SMALL_FILES=3000] [LARGE_MB=160] bench/extract_speed.sh ENGINE...
# ENGINE: brimstead-engine.exe files (for example copies of the engine before and after a change).
# Needs the builder built (scripts/test or scripts/demo).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
engines=()
for e in "$@"; do engines+=("$(realpath "$e")"); done
[ ${#engines[@]} -gt 0 ] || { echo "usage: $0 ENGINE..." >&2; exit 2; }
rounds=${ROUNDS:-5} small_files=${SMALL_FILES:-3000} large_mb=${LARGE_MB:-160}
if can_run_win32; then loader=/usr/lib/wine/wine; else loader=/usr/lib/wine/wine64; fi
[ -x "$build/bin/brimstead" ] || { echo "build the trees first" >&2; exit 2; }

work=$(mktemp -d /tmp/brimstead-extract-XXXXXX)
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Deterministic content from this machine: its shared libraries in path order, as one stream.
libs() { find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name "*.so*" | LC_ALL=C sort | xargs cat 2>/dev/null || true; }

# Many small files: 1 to 8 KiB slices of that stream, in 20 subfolders.
mkdir -p "$work/small"
libs | head -c $((small_files * 4608)) >"$work/stream"
for k in $(seq 0 19); do mkdir -p "$work/small/files/d$k"; done
python3 - "$work/stream" "$work/small/files" "$small_files" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
pos = 0
for i in range(int(sys.argv[3])):
    n = 1024 + (i * 2654435761) % 7168
    open(f"{sys.argv[2]}/d{i % 20}/f{i}.bin", 'wb').write(data[pos:pos + n])
    pos = (pos + n) % (len(data) - 8192)
PY
{
  printf '[product]\nname = "Extract Small"\nversion = "1.0"\n[options]\nuninstaller = false\n'
  printf 'no_greeting_page = true\nno_completion_notice = true\n'
  for k in $(seq 0 19); do printf '[[files]]\nsource = "files/d%s/*"\ndestination = "%%InstallDir%%\\\\d%s\\\\"\n' "$k" "$k"; done
} >"$work/small/product.toml"

# A few large files: four quarters of LARGE_MB of that stream.
mkdir -p "$work/large/files"
libs | head -c $((large_mb * 1024 * 1024)) >"$work/stream"
split -n 4 -d "$work/stream" "$work/large/files/big"
rm "$work/stream"
printf '[product]\nname = "Extract Large"\nversion = "1.0"\n[options]\nuninstaller = false\nno_greeting_page = true\nno_completion_notice = true\n[[files]]\nsource = "files/*"\n' \
  >"$work/large/product.toml"

for p in small large; do
  for e in "${!engines[@]}"; do
    "$build/bin/brimstead" build "$work/$p/product.toml" -o "$work/$p-$e.exe" --engine "${engines[$e]}" -q
  done
done

export WINEPREFIX=$work/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cp -a "$build/wine-pristine" "$WINEPREFIX" 2>/dev/null || WINEARCH=win64 "$loader" wineboot -i >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1 || true
"$loader" cmd /c exit </dev/null >/dev/null 2>&1

run() {  # product engine: "wall cpu peak-KB" of one installation into an empty folder
  local target=$WINEPREFIX/drive_c/extract-bench
  rm -rf "$target"; sync
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$loader" "$work/$1-$2.exe" /silent '/d:C:\extract-bench' \
    </dev/null >/dev/null 2>&1 || true
  diff -rq "$work/$1/files" "$target" >&2 || { echo "$1-$2: the installed files differ from the product" >&2; exit 1; }
  tail -1 "$work/time.txt" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }'
}

: >"$work/results.txt"
for r in $(seq "$rounds"); do
  for p in small large; do
    for e in "${!engines[@]}"; do
      echo "$p $e $(run "$p" "$e")" | tee -a "$work/results.txt" | sed "s/^/round $r: /" >&2
    done
  done
done

median() {  # product engine column
  awk -v p="$1" -v e="$2" -v c="$3" '$1 == p && $2 == e { print $c }' "$work/results.txt" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medians of $rounds runs ($small_files small files; $large_mb MB in four files)"
echo "| engine | small: wall s | CPU s | peak KB | large: wall s | CPU s | peak KB |"
echo "|---|---|---|---|---|---|---|"
for e in "${!engines[@]}"; do
  echo "| $(basename "${engines[$e]}") | $(median small "$e" 3) | $(median small "$e" 4) | $(median small "$e" 5) |" \
    "$(median large "$e" 3) | $(median large "$e" 4) | $(median large "$e" 5) |"
done
