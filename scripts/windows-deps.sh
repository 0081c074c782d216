#!/usr/bin/env bash
# Cross-builds the libraries the Windows engine links (bzip2, libsodium,
# libzstd, liblzma) and its tests (GoogleTest) from Debian's own source packages, as
# static x86_64-w64-mingw32 archives. Each lands in
# /var/cache/tarn-updater/<lib>-<version>/ (include/, lib/) and is reused while
# Debian's version stays the same. Prints the installed prefixes, one a line.
#
# Usage: scripts/windows-deps.sh [--print-prefixes-only]
set -euo pipefail

CACHE=${TARN_CACHE:-/var/cache/tarn-updater}
HOST=x86_64-w64-mingw32
JOBS=${TARN_JOBS:-2}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

log() { echo "windows-deps: $*" >&2; }

# Source packages come from the suites the machine already installs from.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/tarn-updater-src.sources
  if apt-cache showsrc bzip2 2>/dev/null | grep -q '^Version:'; then
    return
  fi
  if [ ! -f "$list" ]; then
    local from
    for from in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
      [ -f "$from" ] || continue
      if [[ $from == *.sources ]]; then
        sed -e 's/^Types:.*/Types: deb-src/' "$from" | $SUDO tee "$list" >/dev/null
      else
        grep -E '^deb ' "$from" | sed -e 's/^deb /deb-src /' |
          $SUDO tee "${list%.sources}.list" >/dev/null
      fi
      break
    done
  fi
  $SUDO apt-get update -q >&2
}

# Every version of the source package the suites offer, newest first.
source_versions() {
  apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -u | sort -r --version-sort
}

# Unpacks one version of the source package into work; false when it cannot
# be had (a suite's index may name a version its pool no longer holds).
fetch_source() {
  local package=$1 version=$2 work=$3
  (cd "$work" && apt-get source -q "$package=$version" >/dev/null 2>"$work/apt-source.log")
}

build_bzip2() {
  local src=$1 prefix=$2
  local objects=()
  # Plain C declarations, as on every other system: the Windows branch pulls
  # in windows.h (whose macros clash with ordinary names) and, without
  # BZ_EXPORT, declares function pointers for loading a DLL. On x86-64 there
  # is one calling convention, so nothing else changes.
  sed -i 's|^#ifdef _WIN32$|#if 0 /* windows.h and DLL imports left out */|' "$src/bzlib.h"
  # The program supplies the internal-error hook (it raises instead of ending
  # the process). A shared library's own gives way to it; in an archive the
  # two would clash, so the library's is made private and unused.
  sed -i 's|^void BZ2_bz__AssertH__fail ( int errcode )$|static void BZ2_bz__AssertH__fail_unused ( int errcode )|' \
    "$src/bzlib.c"
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    "$HOST-gcc" -O2 -D_FILE_OFFSET_BITS=64 -c "$src/$f.c" -o "$src/$f.o"
    objects+=("$src/$f.o")
  done
  mkdir -p "$prefix/lib" "$prefix/include"
  "$HOST-ar" rcs "$prefix/lib/libbz2.a" "${objects[@]}"
  cp "$src/bzlib.h" "$prefix/include/"
}

build_sodium() {
  local src=$1 prefix=$2
  # Debian's tarball comes without the generated configure script.
  (cd "$src" && { [ -x configure ] || autoreconf -fi >/dev/null 2>&1; } &&
    ./configure -q --host="$HOST" --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking >/dev/null &&
    make -s -j"$JOBS" >/dev/null 2>&1 && make -s install >/dev/null)
}

build_zstd() {
  local src=$1 prefix=$2
  cmake -S "$src/build/cmake" -B "$src/cross" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$HOST-gcc" -DCMAKE_CXX_COMPILER="$HOST-g++-posix" \
    -DCMAKE_RC_COMPILER="$HOST-windres" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF >/dev/null
  cmake --build "$src/cross" -j "$JOBS" >/dev/null
  cmake --install "$src/cross" >/dev/null
}

build_xz() {
  local src=$1 prefix=$2
  # liblzma alone: the programs, scripts and translations are not needed.
  (cd "$src" && { [ -x configure ] || autoreconf -fi >/dev/null 2>&1; } &&
    ./configure -q --host="$HOST" --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking --disable-xz --disable-xzdec --disable-lzmadec \
      --disable-lzmainfo --disable-lzma-links --disable-scripts --disable-doc --disable-nls \
      --enable-threads=no >/dev/null &&
    make -s -j"$JOBS" >/dev/null 2>&1 && make -s install >/dev/null)
}

build_googletest() {
  local src=$1 prefix=$2
  cmake -S "$src" -B "$src/cross" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$HOST-gcc-posix" \
    -DCMAKE_CXX_COMPILER="$HOST-g++-posix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_force_shared_crt=OFF >/dev/null
  cmake --build "$src/cross" -j "$JOBS" >/dev/null
  cmake --install "$src/cross" >/dev/null
}

# package (Debian source name), cache name, builder
LIBRARIES=(
  "bzip2 bzip2 build_bzip2"
  "libsodium libsodium build_sodium"
  "libzstd zstd build_zstd"
  "xz-utils xz build_xz"
  "googletest googletest build_googletest"
)

main() {
  local only_print=false
  [ "${1:-}" = "--print-prefixes-only" ] && only_print=true
  ensure_deb_src
  $SUDO mkdir -p "$CACHE"
  local entry
  for entry in "${LIBRARIES[@]}"; do
    # shellcheck disable=SC2086
    provide $entry "$only_print"
  done
}

# Prints the prefix of a built copy of the library: the newest one already
# cached, else the newest version whose source can be fetched, built now.
provide() {
  local package=$1 name=$2 builder=$3 only_print=$4
  local versions version prefix work src started
  mapfile -t versions < <(source_versions "$package")
  [ ${#versions[@]} -gt 0 ] || { log "no source package $package"; exit 1; }
  for version in "${versions[@]}"; do
    prefix="$CACHE/$name-$version"
    if [ -f "$prefix/.complete" ]; then
      echo "$prefix"
      return
    fi
  done
  if $only_print; then
    log "$name is not built yet"
    exit 1
  fi
  work=$(mktemp -d)
  for version in "${versions[@]}"; do
    fetch_source "$package" "$version" "$work" && break
    log "$package $version cannot be fetched: $(grep -m1 '^E:' "$work/apt-source.log" || true)"
    find "$work" -mindepth 1 -delete
    version=""
  done
  [ -n "$version" ] || { log "no version of $package can be fetched"; exit 1; }
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  prefix="$CACHE/$name-$version"
  started=$(date +%s)
  log "building $name $version for $HOST"
  $SUDO rm -rf "$prefix"
  $SUDO mkdir -p "$prefix"
  "$builder" "$src" "$prefix"
  $SUDO touch "$prefix/.complete"
  rm -rf "$work"
  log "$name $version built in $(($(date +%s) - started)) s"
  echo "$prefix"
}

main "$@"
