#!/usr/bin/env bash
# Times the same installation of many small files without windows (/silent) and with its
# progress page (/a under Xvfb), side by side, in a private Wine prefix.
#   bench/progress_window.sh [FILES] [ROUNDS]
# Needs the trees built (scripts/test or scripts/demo). Prints each round's seconds and the ratio.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
files=${1:-2000} rounds=${2:-3}
if can_run_win32; then loader=/usr/lib/wine/wine engine=$build/win/support/brimstead-engine-test.exe
else loader=/usr/lib/wine/wine64 engine=$build/win64/support/brimstead-engine-test.exe; fi
[ -x "$build/bin/brimstead" ] && [ -f "$engine" ] || { echo "build the trees first" >&2; exit 2; }

work=$(mktemp -d /tmp/brimstead-bench-XXXXXX)
display=$((200 + RANDOM % 100))
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/product/files"
for i in $(seq "$files"); do head -c 1024 /dev/urandom >"$work/product/files/f$i.dat"; done
cat >"$work/product/bench.toml" <<TOML
[product]
name = "Progress Bench"
version = "1.0"
[options]
no_greeting_page = true
no_completion_notice = true
progress_window = true
[[files]]
source = "files/*"
TOML
"$build/bin/brimstead" build "$work/product/bench.toml" -o "$work/bench.exe" --engine "$engine" -q

export WINEPREFIX=$work/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cp -a "$build/wine-pristine" "$WINEPREFIX" 2>/dev/null || WINEARCH=win64 "$loader" wineboot -i >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1 || true
"$loader" cmd /c exit </dev/null >/dev/null 2>&1
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
sleep 1
# As the tests' prefix: without a window manager on the display, Wine waits at each window's end
# for one to answer unless it manages the windows itself.
DISPLAY=:$display "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
# Wine's desktop process comes and goes with the last window; a window of its own keeps it up,
# as a user's desktop is, so that the runs time the installer and not Wine's start of it.
DISPLAY=:$display "$loader" "$(dirname "$engine")/window_owner.exe" BrimsteadBenchKeeper keeper 3600 \
  </dev/null >/dev/null 2>&1 &
sleep 2

run() {  # mode args...: seconds of one installation into a fresh folder
  rm -rf "$WINEPREFIX/drive_c/bench"
  local start end
  start=$(date +%s.%N)
  DISPLAY=:$display "$loader" "$work/bench.exe" "$@" '/d:C:\bench' </dev/null >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  [ -f "$WINEPREFIX/drive_c/bench/f$files.dat" ] || { echo "the installation did not finish" >&2; exit 1; }
  echo "$end - $start" | bc
}

silent_total=0 visible_total=0
for r in $(seq "$rounds"); do
  s=$(run /silent)
  v=$(run /a)
  echo "round $r: silent ${s}s, with progress page ${v}s"
  silent_total=$(echo "$silent_total + $s" | bc)
  visible_total=$(echo "$visible_total + $v" | bc)
done
echo "$files files: silent $(echo "scale=2; $silent_total / $rounds" | bc)s, with progress page $(echo "scale=2; $visible_total / $rounds" | bc)s, ratio $(echo "scale=2; $visible_total / $silent_total" | bc)"
