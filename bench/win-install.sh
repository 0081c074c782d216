#!/usr/bin/env bash
# The Windows launcher under Wine against the Linux one, on the same fresh
# install: 2,000 files and 256 MiB of mixed content published by tarn-publish
# and served by nginx on 127.0.0.1, brought into an empty game folder by
# "tarn-updater --no-window" (Linux, Release) and by
# "wine tarn-updater.exe --no-window" (Windows, Release; the Wine server is
# kept up, as a player's system has its services running). They take turns
# in every round; the ratio is of median wall times, and every install is
# checked against the tree. Then the time from starting the windowed
# launcher under Wine, on an Xvfb display of its own, to its window being
# mapped, reported.
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${WIN_INSTALL_ROUNDS:-3}
files=${WIN_INSTALL_FILES:-2000}
mebibytes=${WIN_INSTALL_MIB:-256}
goal=1.5
root=$(cd "$(dirname "$0")/.." && pwd)

for tool in wine wineserver nginx Xvfb xdotool x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || {
    echo "win-install: skipped, $tool is not installed"
    exit 0
  }
done

# The Windows launcher, optimised as players get it.
windows_build=$root/build/windows-release
prefixes=$(bash "$root/scripts/windows-deps.sh" | paste -sd ';')
cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTARN_WINDOWS_PREFIXES="$prefixes" -DCMAKE_BUILD_TYPE=Release -DTARN_WINDOWS_GUI=ON \
  -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$windows_build" --target tarn-updater >/dev/null
exe=$windows_build/bin/tarn-updater.exe

work=$(mktemp -d)
nginx_pid=
xvfb_pid=
export WINEPREFIX=$windows_build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1 || true
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$BENCH_BIN/bench_install" --generate "$work/tree" "$files" "$mebibytes"
"$BENCH_BIN/tarn-publish" --rev 1 --critical 'd0*/**' "$work/tree" "$work/server" >/dev/null
(cd "$work/tree" && find . -type f -printf '%P\n' | sort | xargs -d '\n' md5sum) >"$work/tree.md5"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 256; }
http {
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  access_log off;
  client_body_temp_path $work/nginx/client_body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/server;
  }
}
CONF
nginx_program=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_program" -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.log" &
nginx_pid=$!
for _ in $(seq 100); do
  (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

game_folder() {  # DIR: an empty game folder pointed at the server
  rm -rf "$1"
  mkdir -p "$1"
  sed "s|^PatchUrl=.*|PatchUrl=http://127.0.0.1:$port/|" "$root/scripts/sample-options.ini" \
    >"$1/options.ini"
}
installed_as_published() {  # DIR
  (cd "$1" && md5sum --quiet -c "$work/tree.md5") >/dev/null 2>&1
}

# The prefix is made once; each process of it otherwise pays the server's start.
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p 600 </dev/null >/dev/null 2>&1 || true

declare -A wall
TIMEFORMAT='%R'
timed() {  # NAME DIR COMMAND...
  local name=$1 dir=$2 took
  shift 2
  game_folder "$dir"
  sync
  took=$( { time (cd "$dir" && "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"); } 2>&1)
  installed_as_published "$dir" || {
    echo "win-install: $name did not install the published tree" >&2
    tail -n 5 "$work/$name.out" "$work/$name.err" >&2
    exit 1
  }
  wall[$name]+="$took "
}
for _ in $(seq "$rounds"); do
  timed linux "$work/game-linux" "$BENCH_BIN/tarn-updater" --no-window
  timed windows "$work/game-windows" wine "$exe" --no-window
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
linux=$(median <<<"${wall[linux]}")
windows=$(median <<<"${wall[windows]}")
echo "linux --no-window:   ${wall[linux]}s (median $linux s)"
echo "windows under Wine:  ${wall[windows]}s (median $windows s)"

# Start-up to a mapped window, on a display of its own.
ready=$work/display
display=$((RANDOM % 29900 + 100))
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset -displayfd 3 3>"$ready" \
  </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$ready" ] && break; sleep 0.1; done
if [ -s "$ready" ]; then
  # Wine's desktop process takes the display of its start: a fresh server.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -w </dev/null >/dev/null 2>&1 || true
  export DISPLAY=:$(cat "$ready")
  wineserver -p 600 </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  game_folder "$work/game-window"
  start=$(date +%s.%N)
  (cd "$work/game-window" && wine "$exe" </dev/null >/dev/null 2>&1) &
  window=
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^TarnUpdater$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.05
  done
  mapped=$(date +%s.%N)
  if [ -n "$window" ]; then
    echo "window under Wine: mapped $(awk -v a="$start" -v b="$mapped" 'BEGIN {printf "%.2f", b - a}') s after start"
  else
    echo "window under Wine: not mapped within 30 s"
  fi
  wineserver -k </dev/null >/dev/null 2>&1 || true
fi

awk -v w="$windows" -v l="$linux" -v g="$goal" \
  'BEGIN {printf "win-install: ratio %.2f (goal %s)\n", w / l, g}'
