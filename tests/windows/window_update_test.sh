#!/usr/bin/env bash
# The Windows launcher's window under Wine, on an X display of its own: started
# the way a player starts it, in an old game folder whose options.ini points at
# a game published by the Linux publisher and served on 127.0.0.1. The update
# finishes with the game as published; the window's client area is 832 x 421,
# and its shape cuts out the key colour: the top-left corner shows the root
# window, the middle shows the artwork. A screenshot of the window is kept.
#   window_update_test.sh TARN_UPDATER_EXE TARN_PUBLISH WINE_PREFIX SCREENSHOT
# Exit 0: passed; 77: skipped (no Wine, Xvfb or X tools), with the reason;
# else failed.
set -euo pipefail
for tool in wine wineserver Xvfb xdotool xwininfo import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
exe=$(realpath "$1")
publish=$(realpath "$2")
export WINEPREFIX=$(realpath -m "$3") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
screenshot=$(realpath -m "$4")

work=$(mktemp -d)
server=
xvfb=
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/launcher.out "$work"/launcher.err "$work"/log.txt; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

# A display number taken at random, so that suites side by side do not meet;
# Xvfb writes it back once it accepts clients. A black root, so that what the
# shape cuts out is easy to tell from the key colour.
for _ in 1 2 3 4 5; do
  display=$((RANDOM % 29900 + 100))
  Xvfb ":$display" -screen 0 1024x768x24 -br -nolisten tcp -displayfd 3 3>"$work/display" \
    </dev/null >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -s "$work/display" ] || fail "no X display"
export DISPLAY=":$display"

if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.ready"
fi
wineserver -p 300 </dev/null >/dev/null 2>&1 || true

# A small game with a file large enough to take many reads.
published=$work/published
mkdir -p "$published/data" "$published/system"
printf 'map of the realm\n' >"$published/data/realm.map"
head -c 2000000 /dev/urandom >"$published/data/world.pak"
echo "the game client" >"$published/system/tarn.exe"
"$publish" --rev 1 "$published" "$work/served" >"$work/publish.log" 2>&1 ||
  fail "publishing: $(tail -n 5 "$work/publish.log")"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/served" \
  >"$work/server.out" 2>"$work/server.log" &
server=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -oE 'port [0-9]+' "$work/server.out" 2>/dev/null | grep -oE '[0-9]+' || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the HTTP server did not start"

# The player's old copy: one file missing, one changed, one cut short.
game=$work/game
cp -a "$published" "$game"
rm "$game/data/realm.map"
echo "an older client" >"$game/system/tarn.exe"
truncate -s 1000 "$game/data/world.pak"
sed "s|^PatchUrl=.*|PatchUrl=http://127.0.0.1:$port/|" \
  "$(dirname "$0")/../../scripts/sample-options.ini" >"$game/options.ini"

# The run log lives in the prefix's local application data; a run's last
# line is its result. Earlier runs' logs go, so that whatever a result line
# says is this test's.
log() {
  find "$WINEPREFIX/drive_c/users" -path '*/TarnUpdater/launcher.log' -exec cat {} + 2>/dev/null |
    tr -d '\r'
}
results() { log | grep 'result: ' || true; }
find "$WINEPREFIX/drive_c/users" -path '*/TarnUpdater/launcher.log*' -delete 2>/dev/null || true

(cd "$game" && exec wine "$exe") </dev/null >"$work/launcher.out" 2>"$work/launcher.err" &

window=
for _ in $(seq 1 600); do
  window=$(xdotool search --onlyvisible --name '^TarnUpdater$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && [ -n "$(results)" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window named TarnUpdater appeared"
results >"$work/log.txt"
[ -s "$work/log.txt" ] || fail "the run did not finish in two minutes"
grep -q 'result: updated' "$work/log.txt" || fail "the run's result: $(cat "$work/log.txt")"
differs=$( (cd "$published" && find . -type f) | while read -r f; do
  cmp -s "$published/$f" "$game/$f" || echo "$f"
done)
[ -z "$differs" ] || fail "after the run these differ from the published game: $differs"

# Wine's top-level X window of a frameless form is its client area.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 832 ] && [ "$HEIGHT" -eq 421 ] || fail "the window is $WIDTH x $HEIGHT, not 832 x 421"

# Give the last frame time to land, then look at the screen where the window is.
sleep 1
import -window root -crop "832x421+$X+$Y" +repage "$work/window.png" ||
  fail "no screenshot"
mkdir -p "$(dirname "$screenshot")"
cp "$work/window.png" "$screenshot"
pixel() { convert "$work/window.png" -format "%[pixel:p{$1,$2}]" info:; }
corner=$(pixel 0 0)
middle=$(pixel 415 200)
case "$corner" in
  srgb\(0,0,0\) | black) ;;
  *) fail "the window's cut-out corner shows $corner, not the root" ;;
esac
case "$middle" in
  srgb\(255,0,255\) | magenta | fuchsia | srgb\(0,0,0\) | black)
    fail "the window's middle shows $middle, not the artwork" ;;
esac

# A second launcher in the same folder asks the running one to come to the
# front and leaves at once.
asked=$(log | grep -c 'brought the window to the front' || true)
status=0
(cd "$game" && exec timeout 60 wine "$exe") </dev/null >"$work/second.out" 2>"$work/second.err" ||
  status=$?
[ "$status" -eq 0 ] || fail "the second launcher exited with $status"
for _ in $(seq 1 50); do
  [ "$(log | grep -c 'brought the window to the front' || true)" -gt "$asked" ] && break
  sleep 0.2
done
[ "$(log | grep -c 'brought the window to the front' || true)" -gt "$asked" ] ||
  fail "the running launcher did not hear the second one: $(log | tail -n 3)"

echo "passed: the window ($WIDTH x $HEIGHT, shaped) updated an old game folder under Wine" \
  "and came to the front for a second launcher; screenshot in $screenshot"
