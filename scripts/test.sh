#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Then the engine and the
# publisher alone, without Qt Widgets, under ThreadSanitizer: that build keeps
# the engine free of the window and its threads free of races (the window's
# tests stay out of it, as Qt's own code is not built for ThreadSanitizer).
# Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

run_suite() {
  local name=$1
  shift
  echo "== $name build"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name"
  echo "== $name tests"
  ctest --test-dir "build/$name" -j2 --output-on-failure
}

run_suite debug -DCMAKE_BUILD_TYPE=Debug
# The sanitizer builds are for their checks, not for a debugger: -O1 with line
# tables compiles in about 60 % of the time of -O2 -g, and the reports keep
# their files and lines.
checked=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite asan "${checked[@]}" -DTARN_SANITIZE=ON
# No precompiled header here: with it, GCC 12 under ThreadSanitizer warns
# falsely about string copies in several tests.
# strict_memcmp=0: the patch maker's suffix search compares up to 64 KiB a
# time and stops at the first difference; checked as full reads, its tests
# took minutes under ThreadSanitizer instead of a second.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:strict_memcmp=0:suppressions=$PWD/tests/tsan.supp" \
  run_suite tsan "${checked[@]}" -DTARN_TSAN=ON -DTARN_BUILD_GUI=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON
