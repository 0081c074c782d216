#!/usr/bin/env bash
# Builds the engine, its tests and the launcher with its window for 64-bit Windows
# into build/windows (mingw-w64, everything static), runs the tests under
# Wine, and packs the launcher with a sample options.ini into
# build/dist/tarn-updater-<version>-windows-x86_64.zip. Installs what is
# missing; the cross-built libraries are cached under
# /var/cache/tarn-updater/ and the Wine prefix under build/windows/. The
# launcher's tests publish with the Linux publisher and set the Linux
# launcher's window beside the Windows one: both are taken from
# $TARN_LINUX_BIN (default build/debug/bin) when it holds both, else built in
# build/windows-publisher/.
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
# Optimised, as players get it, so the tests under Wine try the program the
# zip holds; without debug information it also builds faster here than a
# Debug build (171 s against 199 s on two cores).
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTARN_WINDOWS_PREFIXES="$prefixes" -DCMAKE_BUILD_TYPE=Release -DTARN_WINDOWS_GUI=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)

echo "== windows tests (under Wine)"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/ctest.log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|FAILED|Failed' "$build/ctest.log" | tail -n 40 || true
ctest_done=$(date +%s)

# The launcher on a game that the Linux publisher made, beside the Linux
# launcher: both are programs for this machine. A Linux build that has them
# already (CI's build/debug) is used as it is, so nothing is built twice.
echo "== the launcher and its window under Wine"
linux_bin=$(realpath -m "${TARN_LINUX_BIN:-$root/build/debug/bin}")
if [ -x "$linux_bin/tarn-publish" ] && [ -x "$linux_bin/tarn-updater" ]; then
  echo "Linux programs from $linux_bin"
else
  linux_build=$root/build/windows-publisher
  linux_bin=$linux_build/bin
  cmake -S . -B "$linux_build" -G Ninja -DTARN_BUILD_GUI=ON -DTARN_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
  cmake --build "$linux_build" -j "$jobs" --target tarn-publish tarn-updater \
    >"$build/linux-build.log" 2>&1 || { tail -n 20 "$build/linux-build.log"; exit 1; }
fi
linux_built=$(date +%s)
scripts_passed=0 scripts_failed=0 scripts_skipped=0
for test in tests/windows/*_test.sh tests/gui-win32/run.sh; do
  name=$(basename "$(dirname "$test")")-$(basename "$test" .sh)
  log=$build/$name.log
  result=0
  if [ "$test" = tests/gui-win32/run.sh ]; then
    bash "$test" "$build" >"$log" 2>&1 || result=$?
  else
    bash "$test" "$build/bin/tarn-updater.exe" "$linux_bin/tarn-publish" "$build/wine-prefix" \
      "$build/$name.png" "$linux_bin/tarn-updater" >"$log" 2>&1 || result=$?
  fi
  if [ "$result" -eq 0 ]; then
    scripts_passed=$((scripts_passed + 1))
    echo "$test: passed"
  elif [ "$result" -eq 77 ]; then
    scripts_skipped=$((scripts_skipped + 1))
    echo "$test: $(tail -n 1 "$log")"
  else
    scripts_failed=$((scripts_failed + 1))
    status=1
    echo "$test: FAILED"
    tail -n 30 "$log"
  fi
done
tested=$(date +%s)
# The Wine server of the build's prefix goes with the run.
WINEPREFIX="$build/wine-prefix" wineserver -k 2>/dev/null || true

echo "== the Windows zip"
version=$(sed -n 's/.*kVersion\[\] = "\(.*\)";/\1/p' "$build/generated/tarn/Version.h")
name=tarn-updater-$version-windows-x86_64
stage=$build/dist/$name
rm -rf "$stage"
mkdir -p "$stage" "$root/build/dist"
# Players get the program without its symbols.
x86_64-w64-mingw32-strip -o "$stage/tarn-updater.exe" "$build/bin/tarn-updater.exe"
# The sample settings, with the line ends Notepad expects.
sed 's/$/\r/' scripts/sample-options.ini >"$stage/options.ini"
zip_file=$root/build/dist/$name.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X "$zip_file" tarn-updater.exe options.ini)
echo "$zip_file ($(stat -c %s "$zip_file") bytes; tarn-updater.exe $(stat -c %s "$stage/tarn-updater.exe") bytes)"

total=$(grep -oE 'tests failed out of [0-9]+' "$build/ctest.log" | grep -oE '[0-9]+$' || echo 0)
failed=$(grep -oE '[0-9]+ tests failed out of' "$build/ctest.log" | grep -oE '^[0-9]+' || echo 0)
echo "windows: libraries $((libraries_done - started)) s, build $((built - libraries_done)) s," \
  "Linux programs $((linux_built - ctest_done)) s," \
  "tests $((ctest_done - built + tested - linux_built)) s; $(ls "$build"/bin/*.exe | wc -l) programs"
echo "windows: $((total - failed + scripts_passed)) passed, $((failed + scripts_failed)) failed," \
  "$scripts_skipped script tests skipped"
exit "$status"
