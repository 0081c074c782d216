#!/usr/bin/env bash
# The whole system on this machine: builds the launcher and the publisher, makes
# a small demo game, publishes it, serves it with nginx on 127.0.0.1, prepares
# an older copy of the game with an options.ini pointing at the server, and
# starts the launcher there. With a display the window opens for you; without
# one it runs under Xvfb, waits for the update, saves a screenshot, checks the
# game against the published tree and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh

build=$root/build/programs
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tarn-updater tarn-publish

work=$root/build/demo-run
rm -rf "$work"
mkdir -p "$work"
source_game=$work/published-game
served=$work/server
game=$work/game
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

echo "== making the demo game"
make_files() {  # folder count min_kib max_kib extension
  mkdir -p "$source_game/$1"
  for ((i = 0; i < $2; i++)); do
    local kib=$(($3 + RANDOM % ($4 - $3 + 1)))
    # Half text-like (compresses well), half noise.
    if ((i % 2)); then
      head -c $((kib * 1024)) /dev/urandom >"$source_game/$1/$(printf 'part%03d' $i).$5"
    else
      # yes ends on a broken pipe once head has enough.
      (yes "$1 line $i of the realm of Tarn" || true) | head -c $((kib * 1024)) \
        >"$source_game/$1/$(printf 'part%03d' $i).$5"
    fi
  done
}
RANDOM=42
make_files data/maps 160 1 24 map
make_files data/textures 60 16 96 tex
make_files sounds 40 8 64 snd
make_files docs 5 1 4 txt
# One large packed file, of the kind games patch a little at a time: noise
# (compressed assets) and text in turn.
for ((i = 0; i < 8; i++)); do
  head -c $((1024 * 1024)) /dev/urandom
  (yes "world chunk $i of the realm of Tarn" || true) | head -c $((1024 * 1024))
done >"$source_game/data/world.pak"
mkdir -p "$source_game/system"
printf '#!/bin/sh\necho "The game client would start here."\n' >"$source_game/system/tarn.exe"
chmod +x "$source_game/system/tarn.exe"
cp "$build/bin/tarn-updater" "$source_game/tarn-updater"
echo "   $(find "$source_game" -type f | wc -l) files, $(du -sh "$source_game" | cut -f1)"

echo "== publishing, signed with a new key"
public_key=$("$build/bin/tarn-publish" keygen "$work/signing.key" 2>/dev/null)
"$build/bin/tarn-publish" --rev 1 --self tarn-updater --critical 'system/*' \
  --sign "$work/signing.key" "$source_game" "$served"
# The player's copy of the large file is the one of this first version.
cp "$source_game/data/world.pak" "$work/world.pak.1"

echo "== publishing a second version: a small change to the large file"
printf 'version 2 of the world' | dd of="$source_game/data/world.pak" bs=1 seek=5000000 \
  conv=notrunc status=none
"$build/bin/tarn-publish" --rev 2 --self tarn-updater --critical 'system/*' \
  --sign "$work/signing.key" "$source_game" "$served"

echo "== serving on 127.0.0.1"
mkdir -p "$work/nginx/logs"
for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 20000))
  # One process that stays the invoking user: run as root, nginx would hand
  # requests to workers running as nobody, who cannot enter a checkout in a
  # private home directory and answer every request with 403.
  cat >"$work/nginx/nginx.conf" <<CONF
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 256; }
http {
  access_log $work/nginx/logs/access.log;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$port;
    root $served;
  }
}
CONF
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>>"$work/nginx/start.log" &
  pids+=($!)
  for _ in $(seq 1 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break 2
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
done
url="http://127.0.0.1:$port/"
echo "   $url"
# The launcher's first request, asked once here: a server that refuses it would
# otherwise only show as a launcher that never finishes.
status=$(curl -s -o "$work/probe" -w '%{http_code}' "${url}files.lst.bz2" || true)
if [ "$status" != 200 ]; then
  echo "== the server answers ${url}files.lst.bz2 with status ${status:-none}:" >&2
  head -c 2000 "$work/probe" >&2 2>/dev/null || true
  tail -n 5 "$work/nginx/logs/error.log" >&2 2>/dev/null || true
  exit 1
fi

echo "== preparing an older copy of the game"
cp -a "$source_game" "$game"
rm -rf "$game/sounds" "$game/data/maps/part00"[0-4]*
echo "an older texture" >"$game/data/textures/part010.tex"
echo "an older client" >"$game/system/tarn.exe"
cp "$work/world.pak.1" "$game/data/world.pak"
# The sample that ships with the launcher, pointed at this server.
{
  sed "s|^PatchUrl=.*|PatchUrl=$url|" scripts/sample-options.ini
  echo "$public_key"
} >"$game/options.ini"
# The launcher's log and its record of accepted lists stay with the demo.
export XDG_STATE_HOME=$work/state

matches() { diff -rq -x options.ini "$source_game" "$game" >/dev/null 2>&1; }

# What the update cost on the wire: the bodies the server sent for the large
# file, and what its whole copy and its patch from the first version weigh.
report_bytes() {
  local log=$work/nginx/logs/access.log patch whole sent
  sent=$(awk '$7 ~ /^\/data\/world\.pak/ && $9 ~ /^2/ { s += $10 } END { print s + 0 }' "$log")
  whole=$(stat -c %s "$served/data/world.pak.bz2")
  patch=$(find "$served/data" -name 'world.pak.*.delta' -printf '%s\n' | head -n 1)
  echo "== data/world.pak took $sent bytes to update; its whole copy is $whole bytes, its patch from the first version ${patch:-(none)} bytes"
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "== starting the launcher (close its window to end the demo)"
  (cd "$game" && "$build/bin/tarn-updater")
  report_bytes
  matches && echo "the game matches the published tree" || echo "the game differs from the published tree"
  exit 0
fi

echo "== no display: running under Xvfb"
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
trayer --edge top --align right --widthtype request --height 28 --transparent false \
  --tint 0x202020 >/dev/null 2>&1 &
pids+=($!)
(cd "$game" && QT_QPA_PLATFORM=xcb exec "$build/bin/tarn-updater") >"$work/launcher.log" 2>&1 &
launcher=$!
pids+=($launcher)
refused() { awk '$9 !~ /^[23]/ { print; found = 1 } END { exit !found }' "$work/nginx/logs/access.log"; }
for _ in $(seq 1 600); do
  matches && break
  kill -0 "$launcher" 2>/dev/null || break
  if refused >"$work/refused"; then
    echo "== the server refused the launcher's requests:" >&2
    head -n 5 "$work/refused" >&2
    exit 1
  fi
  sleep 0.2
done
sleep 2  # the balloon and the final captions
shot=$work/launcher.png
import -window root "$shot"
if matches && ! grep -q "patch list verified" "$XDG_STATE_HOME/TarnUpdater/launcher.log"; then
  echo "== the launcher did not verify the signed list" >&2
  exit 1
fi
report_bytes
if matches; then
  echo "== the game now matches the published tree, from a verified signed list"
  echo "screenshot: $shot"
  exit 0
fi
echo "== the game does not match the published tree" >&2
diff -rq -x options.ini "$source_game" "$game" >&2 || true
echo "screenshot: $shot" >&2
exit 1
