#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/fuzz) and runs each for SECONDS (default
# 30), starting from its committed seeds and past crash inputs. A crash leaves
# its input in build/fuzz/crashes/NAME/ and makes this script fail: fix it and
# commit the input under fuzz/regressions/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/setup.sh

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARN_FUZZ=ON -DTARN_BUILD_GUI=OFF -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target tarn_fuzzers

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each fuzzer is one process on one core: run as many side by side as there
# are cores, so the time spent is SECONDS per round, not per target.
jobs=${TARN_JOBS:-$(nproc)}

fuzz_one() {
  local target=$1 name=$2
  local corpus=$build/corpus/$name crashes=$build/crashes/$name
  mkdir -p "$corpus" "$crashes"
  local seeds=(fuzz/seeds/"$name")
  [ -d fuzz/regressions/"$name" ] && seeds+=(fuzz/regressions/"$name")
  # New inputs go to the first corpus folder only; the committed ones stay as they are.
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" \
    >"$build/$name.log" 2>&1
}

names=()
for target in "$build"/bin/fuzz_*; do
  name=${target##*/fuzz_}
  names+=("$name")
  rm -f "$build/$name.failed"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== fuzz $name for ${seconds}s"
  { fuzz_one "$target" "$name" || touch "$build/$name.failed"; } &
done
wait

failed=()
for name in "${names[@]}"; do
  if [ -e "$build/$name.failed" ]; then
    echo "== fuzz $name crashed:"
    tail -n 60 "$build/$name.log"
    failed+=("$name")
  fi
  grep -E '^stat::number_of_executed_units' "$build/$name.log" | sed "s/^/$name: /" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
