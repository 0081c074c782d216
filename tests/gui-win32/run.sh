#!/usr/bin/env bash
# Runs the Win32 window layer's test under Wine on an X display of its own:
#   tests/gui-win32/run.sh BUILD_DIR [GTEST ARGS...]
# BUILD_DIR is a Windows build configured with TARN_WINDOWS_GUI=ON.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# A display number taken at random, so that suites side by side do not meet;
# Xvfb writes it back once it accepts clients.
ready=$(mktemp)
trap 'rm -f "$ready"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null || true' EXIT
for _ in 1 2 3 4 5; do
  display=$((RANDOM % 29900 + 100))
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" \
    </dev/null >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [ -s "$ready" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$ready" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -s "$ready" ] || { echo "no X display" >&2; exit 1; }

# Wine's desktop process of the prefix goes with the display at the end, and
# says so on standard error.
DISPLAY=":$display" "$source_dir/cmake/wine-run.sh" "$build/wine-prefix" \
  "$build/bin/tarn-window-layer-test.exe" "$@"
