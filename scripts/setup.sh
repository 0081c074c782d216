#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and the demo need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format
  # fuzzing and static checks
  clang libclang-rt-14-dev libfuzzer-14-dev clang-tidy
  # libraries
  qt6-base-dev libqt6svg6 libcurl4-openssl-dev libbz2-dev libsodium-dev libzstd-dev
  liblzma-dev libdivsufsort-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx bzip2 openssl curl hyperfine aria2 python3 xdelta3 bsdiff
  # real windows: X server, tray host, window inspection, screenshots
  xvfb xauth trayer x11-utils x11-apps xdotool libxext-dev imagemagick
  # packaging: the launcher bundle, the publisher's .deb and its man page, the
  # bare Debian root that tests them, uploads to a bucket
  patchelf dpkg-dev help2man debootstrap rclone zip
  # fonts for the window's captions
  fontconfig fonts-dejavu-core fonts-liberation fonts-linuxlibertine
  # the Windows build: cross compiler, its libraries built from Debian's sources
  # (scripts/windows-deps.sh), and Wine to run its tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev autoconf automake libtool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
