#!/usr/bin/env bash
# The Windows launcher replacing itself under Wine: a game published by the
# Linux publisher lists another build of the launcher as its "self" and is
# served on 127.0.0.1. A terminal run in an old copy fetches that build,
# Update.bat run by Wine's own cmd.exe ends the launcher by its process id,
# swaps the executables and starts the new build, which carries on the run
# and brings the game up to date. Afterwards the launcher in the folder is the
# published build, the game is as published, and nothing of the swap is left.
#   self_update_test.sh TARN_UPDATER_EXE TARN_PUBLISH WINE_PREFIX
# Exit 0: passed; 77: skipped (no Wine), with the reason; else failed.
set -euo pipefail
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "skipped: wine is not installed"
  exit 77
fi
exe=$(realpath "$1")
publish=$(realpath "$2")
WINEPREFIX=$(realpath -m "$3")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

work=$(mktemp -d)
game=$work/game
server=
status=
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "the old launcher's exit status: ${status:-none}" >&2
  for f in "$work"/run.out "$work"/run.err "$work"/log.txt "$work"/server.log; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  echo "--- game folder" >&2
  (cd "$game" && find . -maxdepth 2 | sort) >&2 || true
  exit 1
}

if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1 || true
  touch "$WINEPREFIX/.ready"
fi
wineserver -p 300 </dev/null >/dev/null 2>&1 || true

# The published build is this one with bytes after its image: Windows loads
# it the same, so it passes its self-test, yet its digest is another.
name=tarn-updater.exe
published=$work/published
mkdir -p "$published/data" "$published/system"
cp "$exe" "$published/$name"
printf '\nanother build of the launcher\n' >>"$published/$name"
printf 'map of the realm\n' >"$published/data/realm.map"
head -c 200000 /dev/urandom >"$published/data/world.pak"
echo "the game client" >"$published/system/tarn.exe"
"$publish" --rev 1 --self "$name" --critical 'system/*' "$published" "$work/served" \
  >"$work/publish.log" 2>&1 || fail "publishing: $(tail -n 5 "$work/publish.log")"
grep -q "^$name|" "$work/served/files.lst" || fail "the list has no self entry: $(cat "$work/served/files.lst")"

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

# The player's old copy: the old launcher, one game file missing, one changed.
mkdir -p "$game/data" "$game/system"
cp "$exe" "$game/$name"
cp "$published/data/world.pak" "$game/data/"
echo "an older client" >"$game/system/tarn.exe"
sed "s|^PatchUrl=.*|PatchUrl=http://127.0.0.1:$port/|" \
  "$(dirname "$0")/../../scripts/sample-options.ini" >"$game/options.ini"

# The run log lives in the prefix's local application data. Earlier runs'
# logs go, so that every line read is this test's.
log() {
  find "$WINEPREFIX/drive_c/users" -path '*/TarnUpdater/launcher.log' -exec cat {} + 2>/dev/null |
    tr -d '\r'
}
find "$WINEPREFIX/drive_c/users" -path '*/TarnUpdater/launcher.log*' -delete 2>/dev/null || true

# The old launcher is ended by the script: its exit status is whatever the
# kill gives, not a result. The run it started carries on in the new build.
status=0
(cd "$game" && exec timeout 120 wine "./$name" --no-window) \
  </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
[ "$status" -ne 124 ] || fail "the old launcher was still running after two minutes"

# Wine names a process by its Windows path, so the game folder's launchers are
# told from any other suite's.
running() { pgrep -f "${work##*/}[\\\\/]game[\\\\/]$name" >/dev/null; }
# The lines of the last run in the log.
last_run() { awk '/run started/ { run = "" } { run = run $0 "\n" } END { printf "%s", run }' "$work/log.txt"; }
finished=
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  log >"$work/log.txt"
  starts=$(grep -c 'run started' "$work/log.txt" || true)
  last=$(last_run)
  if [ "$starts" -ge 2 ] && grep -q 'result: ' <<<"$last" && ! running; then
    finished=1
    break
  fi
  sleep 0.2
done
[ -n "$finished" ] || fail "the restarted launcher did not finish in two minutes ($starts runs started)"

grep -q 'launcher update: the new build passed its self-test' "$work/log.txt" ||
  fail "the new build's self-test did not pass"
# Ended while it waited for the script, the old launcher printed no result.
! grep -q 'Update.bat did not end this launcher' "$work/log.txt" ||
  fail "Update.bat did not end the old launcher"
! grep -q 'result: ' "$work/run.out" || fail "the old launcher printed a result"
# The restarted run, the last one in the log, found the game as the old
# build left it or finished it.
grep -qE 'result: (up to date|updated [0-9]+ files)$' <<<"$last" ||
  fail "the restarted run's result: $(grep 'result: ' <<<"$last")"
! grep -q 'launcher update' <<<"$last" || fail "the restarted run touched the launcher again"

cmp -s "$published/$name" "$game/$name" || fail "the launcher in the game folder is not the published build"
differs=$( (cd "$published" && find . -type f) | while read -r f; do
  cmp -s "$published/$f" "$game/$f" || echo "$f"
done)
[ -z "$differs" ] || fail "these differ from the published game: $differs"
leftovers=$(cd "$game" && find . \( -iname '*.New' -o -iname '*.bz2' -o -iname 'Update.bat' \
  -o -iname 'files.lst*' \) -print)
[ -z "$leftovers" ] || fail "left in the game folder: $leftovers"
# The launcher was fetched once, by the old build.
fetches=$(grep -c "\"GET /$name.bz2 " "$work/server.log" || true)
[ "$fetches" -eq 1 ] || fail "the new launcher was fetched $fetches times"

echo "passed: the launcher replaced itself through Update.bat under Wine and the new build" \
  "finished the update"
