#!/usr/bin/env bash
# ExtractFile (progress channel served by a Qt event loop) on a ~200 MiB
# compressible file, against "bunzip2 -c > file" on the same input. They take
# turns in every round, each writing a new file after the page cache has been
# flushed; each figure is the median wall time of whole runs (process start
# included). ExtractFile consumes its input, so it gets a fresh copy each round
# (not timed).
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${EXTRACT_ROUNDS:-5}
mebibytes=${EXTRACT_MIB:-200}
goal=1.05

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/bench_extract" --generate "$mebibytes" "$work/data"
bzip2 -9 -c "$work/data" >"$work/input.bz2"
compressed=$(stat -c %s "$work/input.bz2")
plain=$(stat -c %s "$work/data")

ours() {
  cp "$work/input.bz2" "$work/copy.bz2"
  rm -f "$work/ours.out"
  sync
  local start=$(now)
  reports=$("$BENCH_BIN/bench_extract" "$work/copy.bz2" "$work/ours.out" | cut -d' ' -f1)
  times[ours]+="$(($(now) - start)) "
}
tool() {
  rm -f "$work/tool.out"
  sync
  local start=$(now)
  bunzip2 -c "$work/input.bz2" >"$work/tool.out"
  times[tool]+="$(($(now) - start)) "
}

now() { date +%s%N; }
declare -A times
reports=0
load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then ours; tool; else tool; ours; fi
done
cmp -s "$work/ours.out" "$work/data" || { echo "extract: ExtractFile output differs" >&2; exit 1; }
cmp -s "$work/tool.out" "$work/data" || { echo "extract: bunzip2 output differs" >&2; exit 1; }

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
seconds() { awk -v ns="$1" 'BEGIN {printf "%.3f", ns / 1e9}'; }
mib_per_s() { awk -v ns="$1" -v b="$plain" 'BEGIN {printf "%.1f", b / 1048576 / (ns / 1e9)}'; }

ours_ns=$(median "${times[ours]}")
tool_ns=$(median "${times[tool]}")
echo "$(awk -v b="$plain" 'BEGIN {printf "%.0f", b / 1048576}') MiB out of $(awk -v b="$compressed" 'BEGIN {printf "%.1f", b / 1048576}') MiB compressed, median of $rounds rounds, $reports file-bar reports per extraction"
echo "load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after"
printf '%-20s %s s  %s MiB/s\n' "ExtractFile" "$(seconds "$ours_ns")" "$(mib_per_s "$ours_ns")"
printf '%-20s %s s  %s MiB/s\n' "bunzip2 -c > file" "$(seconds "$tool_ns")" "$(mib_per_s "$tool_ns")"
echo "extract: ratio $(awk -v a="$ours_ns" -v b="$tool_ns" 'BEGIN {printf "%.2f", a / b}') (goal $goal)"
