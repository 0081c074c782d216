#!/usr/bin/env bash
# The launcher bundle and the publisher's package on a machine without Qt: a
# bare Debian 12 root (debootstrap minbase) with only the desktop base that the
# bundle leaves to the machine (scripts/bundle-base.txt). Inside it
#   - the publisher's .deb installs with apt-get and publishes a small game,
#   - the bundled launcher, run by chroot against nginx and an Xvfb display of
#     this machine, shows its 832 x 421 shaped window and updates the game,
#   - ldd finds every library in the bundle or the base, none missing,
#     and the running launcher maps no Qt but the bundle's.
# The root is made once and cached as a tarball keyed by its package list.
# Exits 77, saying why, when no root can be made here (not root, no
# debootstrap, no Debian mirror).
set -euo pipefail
cd "$(dirname "$0")/../.."
checkout=$PWD
work=$checkout/build/bundle-test
root=$work/root
suite=bookworm
passed=0
failed=0

skip() {
  echo "bundle test skipped: $*"
  echo "bundle: 0 passed, 0 failed, 1 skipped"
  exit 77
}
check() {  # description command...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAILED: $what" >&2
    failed=$((failed + 1))
  fi
}

[ "$(id -u)" -eq 0 ] || skip "needs root for debootstrap, chroot and mounts"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

# The mirror this machine's own apt uses for the suite.
mirror=$(awk -v suite="$suite" '
  /^URIs:/ { uri = $2 }
  /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && uri != "") { print uri; exit } }
  /^deb / && $3 == suite { print $2; exit }' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || skip "no apt source for Debian $suite on this machine"

mapfile -t base_packages < <(grep -v '^#' scripts/bundle-base.txt | awk 'NF { print $1 }' | sort)
key=$(printf '%s\n' "$suite" "$mirror" minbase "${base_packages[@]}" | sha256sum | cut -c1-16)
cache=/var/cache/tarn-updater
mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=$HOME/.cache/tarn-updater
mkdir -p "$cache"
tarball=$cache/debian-$suite-base-$key.tar.gz

mounts=()
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

# A root left mounted by a killed run must not be deleted through its mounts.
if [ -d "$root" ]; then
  for m in $(findmnt -rn -o TARGET | grep "^$root/" | sort -r); do umount -l "$m"; done
  rm -rf --one-file-system "$root"
fi
mkdir -p "$work"

if [ ! -f "$tarball" ]; then
  echo "== making a bare Debian $suite root with the base (cached as $tarball)"
  started=$SECONDS
  include=$(IFS=,; echo "${base_packages[*]}")
  if ! debootstrap --variant=minbase --include="$include" "$suite" "$root" "$mirror" \
      >"$work/debootstrap.log" 2>&1; then
    tail -n 5 "$work/debootstrap.log"
    rm -rf --one-file-system "$root"
    skip "debootstrap could not make the root (see $work/debootstrap.log)"
  fi
  chroot "$root" apt-get clean
  tar -C "$root" --numeric-owner -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
  echo "   made in $((SECONDS - started)) s"
else
  echo "== unpacking the cached root $tarball"
  mkdir -p "$root"
  tar -C "$root" --numeric-owner -xzf "$tarball"
fi
check "the root has no Qt" \
  bash -c "! compgen -G '$root/usr/lib/*/libQt6*' >/dev/null && ! compgen -G '$root/usr/lib/*/qt6' >/dev/null"

echo "== the bundle and the package"
bash scripts/bundle.sh | tail -n 1
bash scripts/package.sh | tail -n 1
version=$(grep -m1 -oP 'project\(TarnUpdater VERSION \K[0-9.]+' CMakeLists.txt)
bundle=build/dist/tarn-updater-$version-linux-$(uname -m).tar.gz
deb=$(ls build/dist/tarn-publish_"$version"_*.deb)

for dir in proc dev tmp/.X11-unix; do
  mkdir -p "$root/$dir"
done
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount --bind /dev "$root/dev" && mounts+=("$root/dev")
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" && mounts+=("$root/tmp/.X11-unix")
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

echo "== installing the publisher's package in the root"
cp "$deb" "$root/tmp/"
install_package() {
  in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1
}
check "apt-get installs the package" install_package
check "tarn-publish --version is the project's" \
  bash -c "[ \"\$(chroot '$root' tarn-publish --version)\" = 'tarn-publish $version' ]"
check "the package has its man page" test -s "$root/usr/share/man/man1/tarn-publish.1.gz"

echo "== a small game with the bundled launcher, published in the root"
game=$root/srv/game
mkdir -p "$game/system" "$game/data"
tar -C "$game" -xzf "$bundle"
for i in 1 2 3 4 5 6; do head -c $((i * 7000)) /dev/urandom >"$game/data/part$i.dat"; done
printf '#!/bin/sh\necho client\n' >"$game/system/tarn.exe"
publish_game() {
  in_root tarn-publish --rev 1 --self tarn-updater --critical 'system/*' /srv/game /srv/www \
    >"$work/publish.log" 2>&1
}
check "the package's tarn-publish publishes the game" publish_game

player=$root/home/player/tarn
mkdir -p "$(dirname "$player")"
cp -a "$game" "$player"
rm -f "$player/data/part"[246].dat
echo "an older client" >"$player/system/tarn.exe"

echo "== serving on 127.0.0.1 and a display"
mkdir -p "$work/nginx"
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  cat >"$work/nginx/nginx.conf" <<CONF
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$port; root $root/srv/www; }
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
cat >"$player/options.ini" <<INI
[main]
LauncherTitle=Realm of Tarn
PatchUrl=http://127.0.0.1:$port/
WebUrl=https://www.example.org/
ForumUrl=https://forum.example.org/
FeaturesUrl=https://www.example.org/features
FacebookUrl=https://www.example.org/social
TrayIconName=Realm of Tarn
StartFile=system\\tarn.exe
INI
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"

echo "== the bundled launcher in the root"
check "tarn-updater --version answers without options.ini or a display" \
  bash -c "[ \"\$(chroot '$root' /usr/bin/env -i /home/player/tarn/tarn-updater --version)\" = 'tarn-updater $version' ]"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$display" \
  QT_QPA_PLATFORM=xcb sh -c 'cd /home/player/tarn && exec ./tarn-updater' \
  >"$work/launcher.log" 2>&1 &
launcher=$!
pids+=($launcher)
matches() { diff -rq -x options.ini "$game" "$player" >/dev/null 2>&1; }
for _ in $(seq 1 300); do
  matches && break
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.2
done
sleep 1  # the balloon and the final captions
window=$(DISPLAY=$display xwininfo -root -tree | awk '/"TarnUpdater"/ && / 832x421\+/ { print $1; exit }')
check "the window is 832 x 421" test -n "$window"
if [ -n "$window" ]; then
  shape=$(DISPLAY=$display xwininfo -shape -id "$window" | awk -F': *' '/Window shape extents/ { print $2 }')
  check "the window is cut to its artwork (shape $shape)" \
    bash -c "[ -n '$shape' ] && [ '$shape' != '832x421+0+0' ]"
fi
DISPLAY=$display import -window root "$work/launcher.png"
echo "   screenshot: $work/launcher.png"
check "the launcher brought the game up to date" matches
check "the launcher maps no Qt but the bundle's" \
  bash -c "! grep -E 'Qt6|qt6' /proc/$launcher/maps | grep -vF ' $player/' | grep -q . &&
           grep -qF ' $player/tarn-updater-runtime/lib/libQt6Gui' /proc/$launcher/maps"

echo "== ldd in the root"
base_sonames=$(grep -v '^#' scripts/bundle-base.txt | awk '{ for (i = 2; i <= NF; i++) print $i }')
# Every file of the bundle finds all it needs in the root.
none_missing() {
  local file status=0 out
  for file in /home/player/tarn/tarn-updater \
      $(cd "$root" && find home/player/tarn/tarn-updater-runtime -name '*.so*' -printf '/%p\n'); do
    out=$(in_root ldd "$file" 2>&1) || { echo "$file: $out" >&2; status=1; continue; }
    if grep -q 'not found' <<<"$out"; then
      echo "$file:" >&2
      grep 'not found' <<<"$out" >&2
      status=1
    fi
  done
  return $status
}
# The launcher's libraries, as its process loads them, come from the bundle
# or are the base's. (A single bundled library may see a base library's needs
# served by the root: in the process the bundle's copy is already loaded.)
bundle_or_base() {
  local status=0 soname path
  while read -r soname _ path _; do
    [[ $path == /home/player/tarn/tarn-updater-runtime/lib/* ]] && continue
    if ! grep -qxF "$soname" <<<"$base_sonames"; then
      echo "tarn-updater: $soname from $path, which is not the base's" >&2
      status=1
    fi
  done < <(in_root ldd /home/player/tarn/tarn-updater | grep '=> ')
  return $status
}
check "ldd finds every library of the bundle" none_missing
check "ldd finds the launcher's libraries in the bundle or the base" bundle_or_base

echo "bundle: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
