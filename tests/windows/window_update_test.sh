#!/usr/bin/env bash
# The Windows launcher's window under Wine, on an X display of its own: started
# the way a player starts it, in an old game folder whose options.ini points at
# a game published by the Linux publisher and served on 127.0.0.1. The update
# finishes with the game as published; the window's client area is 832 x 421,
# and its shape cuts out the key colour: the top-left corner shows the root
# window, the middle shows the artwork. A screenshot of the window is kept.
# Given the Linux launcher as well, the same is asked of it in a second old
# copy on a display of its own, its window must be as large as the Windows one,
# and linux-window.png, windows-window.png and side-by-side.png are left beside
# SCREENSHOT for people to compare (the fonts differ, so no pixel is compared).
#   window_update_test.sh TARN_UPDATER_EXE TARN_PUBLISH WINE_PREFIX SCREENSHOT [LINUX_TARN_UPDATER]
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
shots=$(dirname "$screenshot")
linux=
if [ -n "${5:-}" ]; then
  [ -x "$5" ] || { echo "FAILED: the Linux launcher $5 is not a program" >&2; exit 1; }
  linux=$(realpath "$5")
fi
# Pictures of an earlier run must not pass for this one's.
rm -f "$shots/linux-window.png" "$shots/windows-window.png" "$shots/side-by-side.png"

work=$(mktemp -d)
server=
linux_pid=
xvfbs=()
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$linux_pid" ] || kill "$linux_pid" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  for pid in "${xvfbs[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/launcher.out "$work"/launcher.err "$work"/log.txt \
      "$work"/linux.out "$work"/linux.err "$work"/linux-log.txt; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

# new_display FILE: an X display of its own, named in $display. The number is
# taken at random, so that suites side by side do not meet; Xvfb writes it
# back to FILE once it accepts clients. A black root, so that what the shape
# cuts out is easy to tell from the key colour.
new_display() {
  local number xvfb
  for _ in 1 2 3 4 5; do
    number=$((RANDOM % 29900 + 100))
    Xvfb ":$number" -screen 0 1024x768x24 -br -nolisten tcp -noreset -displayfd 3 3>"$1" \
      </dev/null >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
      [ -s "$1" ] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$1" ]; then
      xvfbs+=("$xvfb")
      display=":$number"
      return 0
    fi
    kill "$xvfb" 2>/dev/null || true
  done
  fail "no X display"
}
new_display "$work/display"
export DISPLAY=$display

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

# old_copy FOLDER: the player's old copy: one file missing, one changed, one
# cut short.
old_copy() {
  cp -a "$published" "$1"
  rm "$1/data/realm.map"
  echo "an older client" >"$1/system/tarn.exe"
  truncate -s 1000 "$1/data/world.pak"
  sed "s|^PatchUrl=.*|PatchUrl=http://127.0.0.1:$port/|" \
    "$(dirname "$0")/../../scripts/sample-options.ini" >"$1/options.ini"
}
# differs FOLDER: the published files that FOLDER does not hold as published.
differs() {
  (cd "$published" && find . -type f) | while read -r f; do
    cmp -s "$published/$f" "$1/$f" || echo "$f"
  done
}
# shaped PNG WHOSE: the key colour is cut out of the window in PNG.
shaped() {
  local corner middle
  corner=$(convert "$1" -format '%[pixel:p{0,0}]' info:)
  middle=$(convert "$1" -format '%[pixel:p{415,200}]' info:)
  case "$corner" in
    srgb\(0,0,0\) | black) ;;
    *) fail "the $2 window's cut-out corner shows $corner, not the root" ;;
  esac
  case "$middle" in
    srgb\(255,0,255\) | magenta | fuchsia | srgb\(0,0,0\) | black)
      fail "the $2 window's middle shows $middle, not the artwork" ;;
  esac
}
game=$work/game
old_copy "$game"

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
wrong=$(differs "$game")
[ -z "$wrong" ] || fail "after the run these differ from the published game: $wrong"

# Wine's top-level X window of a frameless form is its client area.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 832 ] && [ "$HEIGHT" -eq 421 ] || fail "the window is $WIDTH x $HEIGHT, not 832 x 421"

# Give the last frame time to land, then look at the screen where the window is.
sleep 1
import -window root -crop "832x421+$X+$Y" +repage "$work/window.png" ||
  fail "no screenshot"
mkdir -p "$shots"
cp "$work/window.png" "$screenshot"
shaped "$work/window.png" Windows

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
windows_width=$WIDTH windows_height=$HEIGHT

if [ -z "$linux" ]; then
  echo "side by side skipped: no Linux launcher given"
  echo "passed: the window ($WIDTH x $HEIGHT, shaped) updated an old game folder under Wine" \
    "and came to the front for a second launcher; screenshot in $screenshot"
  exit 0
fi

# The Linux launcher as a player starts it: in its game folder, on an X
# display, with a home and state folder of its own (its log, like the Windows
# one's, ends a run with the result line) and no session bus. Qt leaves the
# window's WM_NAME empty (the title is in _NET_WM_NAME), so the window is
# found by its class.
linux_game=$work/linux-game
old_copy "$linux_game"
new_display "$work/linux-display"
linux_display=$display
home=$work/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
(cd "$linux_game" && exec env DISPLAY="$linux_display" QT_QPA_PLATFORM=xcb HOME="$home" \
  XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "$linux") \
  </dev/null >"$work/linux.out" 2>"$work/linux.err" &
linux_pid=$!
linux_results() { grep 'result: ' "$home/state/TarnUpdater/launcher.log" 2>/dev/null || true; }
window=
for _ in $(seq 1 600); do
  window=$(DISPLAY=$linux_display xdotool search --onlyvisible --class '^TarnUpdater$' 2>/dev/null |
    head -n 1 || true)
  [ -n "$window" ] && [ -n "$(linux_results)" ] && break
  kill -0 "$linux_pid" 2>/dev/null || break
  sleep 0.2
done
linux_results >"$work/linux-log.txt"
kill -0 "$linux_pid" 2>/dev/null || fail "the Linux launcher ended before its window was done"
[ -n "$window" ] || fail "the Linux launcher showed no window of class TarnUpdater"
[ -s "$work/linux-log.txt" ] || fail "the Linux launcher's run did not finish in two minutes"
grep -q 'result: updated' "$work/linux-log.txt" ||
  fail "the Linux launcher's result: $(cat "$work/linux-log.txt")"
wrong=$(differs "$linux_game")
[ -z "$wrong" ] || fail "after the Linux launcher's run these differ from the published game: $wrong"

eval "$(DISPLAY=$linux_display xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" -ne "$windows_width" ] || [ "$HEIGHT" -ne "$windows_height" ]; then
  fail "the Linux window is $WIDTH x $HEIGHT, the Windows one $windows_width x $windows_height"
fi
sleep 1
DISPLAY=$linux_display import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage \
  "$work/linux.png" || fail "no screenshot of the Linux window"
shaped "$work/linux.png" Linux

cp "$work/linux.png" "$shots/linux-window.png"
cp "$work/window.png" "$shots/windows-window.png"
# A caption over each and a gap between them; without a font, the gap alone.
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
if [ -f "$font" ]; then
  convert -background '#303030' -fill white -font "$font" -pointsize 16 -gravity north \
    \( "$work/linux.png" -splice 0x26 -annotate +0+4 Linux \) \
    -size 16x1 xc:'#303030' \
    \( "$work/window.png" -splice 0x26 -annotate +0+4 'Windows (Wine)' \) \
    +append +repage "$shots/side-by-side.png"
else
  convert -background '#303030' "$work/linux.png" -size 16x1 xc:'#303030' "$work/window.png" \
    +append +repage "$shots/side-by-side.png"
fi || fail "the side-by-side picture could not be made"

echo "passed: the window ($WIDTH x $HEIGHT, shaped) updated an old game folder under Wine" \
  "and on Linux, and came to the front for a second launcher; screenshots in $shots" \
  "(linux-window.png, windows-window.png, side-by-side.png)"
