#!/usr/bin/env bash
# Builds the engine and its tests for 64-bit Windows into build/windows
# (mingw-w64, everything static) and runs the tests under Wine. Installs what
# is missing; the cross-built libraries are cached under
# /var/cache/tarn-updater/, the Wine prefix under build/windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
jobs=${TARN_JOBS:-2}

bash scripts/setup.sh
started=$(date +%s)
prefixes=$(bash scripts/windows-deps.sh | paste -sd ';')
libraries_done=$(date +%s)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
echo "== windows build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTARN_WINDOWS_PREFIXES="$prefixes" -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)

echo "== windows tests (under Wine)"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|FAILED|Failed' "$build/ctest.log" | tail -n 40 || true
tested=$(date +%s)
# The Wine server of the build's prefix goes with the run.
WINEPREFIX="$build/wine-prefix" wineserver -k 2>/dev/null || true

total=$(grep -oE 'tests failed out of [0-9]+' "$build/ctest.log" | grep -oE '[0-9]+$' || echo 0)
failed=$(grep -oE '[0-9]+ tests failed out of' "$build/ctest.log" | grep -oE '^[0-9]+' || echo 0)
echo "windows: libraries $((libraries_done - started)) s, build $((built - libraries_done)) s," \
  "tests $((tested - built)) s; $(ls "$build"/bin/*.exe | wc -l) programs"
echo "windows: $((total - failed)) passed, $failed failed"
exit "$status"
