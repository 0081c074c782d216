#!/usr/bin/env bash
# Builds the publisher in Release and packages it for Debian:
# build/dist/tarn-publish_<version>_<arch>.deb, with its man page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/programs
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tarn-publish tarn-publish-man
rm -f "$build"/tarn-publish_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
mkdir -p build/dist
mv "$build"/tarn-publish_*.deb build/dist/
ls "$PWD"/build/dist/tarn-publish_*.deb
