#!/usr/bin/env bash
# The Windows launcher's terminal run under Wine, on a game published by the
# Linux publisher and served on 127.0.0.1: an old copy of the game comes out
# as published with exit code 0, and a second run fetches nothing and
# succeeds too.
#   terminal_update_test.sh TARN_UPDATER_EXE TARN_PUBLISH WINE_PREFIX
# Exit 0: passed; 77: skipped (no Wine), with the reason; else failed.
set -euo pipefail
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "skipped: wine is not installed"
  exit 77
fi
exe=$(realpath "$1")
publish=$(realpath "$2")
export WINEPREFIX=$(realpath -m "$3") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for f in "$work"/run*.out "$work"/run*.err; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

# The prefix is made once; a Wine server kept up for the whole test spares
# each program seconds of start-up.
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.ready"
fi
wineserver -p 300 </dev/null >/dev/null 2>&1 || true

# A small game: nested folders, a name beyond ASCII, an empty file, and a
# file large enough to take many reads.
published=$work/published
mkdir -p "$published/data/maps" "$published/system" "$published/données"
for i in 1 2 3; do printf 'map %s of the realm\n' "$i" >"$published/data/maps/part$i.map"; done
head -c 300000 /dev/urandom >"$published/data/world.pak"
: >"$published/data/empty.dat"
echo "carte du royaume" >"$published/données/carte.txt"
echo "the game client" >"$published/system/tarn.exe"
"$publish" --rev 1 "$published" "$work/served" >"$work/publish.log" 2>&1 ||
  fail "publishing: $(tail -n 5 "$work/publish.log")"

# Served on a port the system picks; the server says which.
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

# The player's old copy: files missing (one with a name beyond ASCII), one
# changed, one cut short.
game=$work/game
cp -a "$published" "$game"
rm "$game/data/maps/part2.map" "$game/données/carte.txt"
echo "an older client" >"$game/system/tarn.exe"
truncate -s 1000 "$game/data/world.pak"
sed "s|^PatchUrl=.*|PatchUrl=http://127.0.0.1:$port/|" \
  "$(dirname "$0")/../../scripts/sample-options.ini" >"$game/options.ini"

run() {  # run NAME [ARGS...]: one launcher run in the game folder; its exit code
  local name=$1 status=0
  shift
  (cd "$game" && exec wine "$exe" "$@") </dev/null >"$work/$name.out" 2>"$work/$name.err" ||
    status=$?
  return "$status"
}
same_as_published() {
  (cd "$published" && find . -type f) | while read -r f; do
    cmp -s "$published/$f" "$game/$f" || { echo "$f"; return 1; }
  done
}
fetched() { grep -c '"GET ' "$work/server.log" || true; }

status=0
run run1 --no-window || status=$?
[ "$status" -eq 0 ] || fail "the first run exited with $status"
differs=$(same_as_published) || fail "after the first run $differs differs from the published game"
grep -qx 'result: updated 4 files' <(tr -d '\r' <"$work/run1.out") ||
  fail "the first run's result: $(cat "$work/run1.out")"

before=$(fetched)
status=0
run run2 --no-window || status=$?
[ "$status" -eq 0 ] || fail "the second run exited with $status"
grep -qx 'result: up to date' <(tr -d '\r' <"$work/run2.out") ||
  fail "the second run's result: $(cat "$work/run2.out")"
# The list alone: no game file fetched again.
files=$(tail -n +"$((before + 1))" "$work/server.log" | grep '"GET ' | grep -vc 'files\.lst' || true)
[ "$files" -eq 0 ] || fail "the second run fetched $files game files"
same_as_published >/dev/null || fail "the second run changed the game"

# A build without a window, asked for one, says once that it has none and
# runs in the terminal. A build with one needs a display: its own test has it.
if wine "$exe" --self-test </dev/null 2>/dev/null | grep -q 'no window in this build'; then
  status=0
  run run3 || status=$?
  [ "$status" -eq 0 ] || fail "the run that asked for the window exited with $status"
  grep -qx 'result: up to date' <(tr -d '\r' <"$work/run3.out") ||
    fail "the run that asked for the window: $(cat "$work/run3.out")"
  notices=$(grep -c 'no window' "$work/run3.err" || true)
  [ "$notices" -eq 1 ] || fail "the run that asked for the window said $notices times that there is none"
fi
echo "passed: an old game folder updated under Wine, and later runs had nothing to do"
