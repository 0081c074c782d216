#!/usr/bin/env bash
# Applying a patch to a 512 MiB file with 1 % changed (bench/DeltaPair.h):
# ours (the old file mapped as the reference, the new one made in a hidden
# temporary, digested and verified by MD5, renamed into place) against
# xdelta3 -d with a patch of xdelta3 -9 -B <old size> on the same pair. They
# take turns in every round; the ratio is of median wall times, the
# processor time (user and system) shown beside them, as a busy machine
# skews wall times. Then the peak resident memory of applying a patch to a
# file of 2 GiB (DELTA_APPLY_LARGE_MIB; 0 leaves it out), above the
# program's size before it began.
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${DELTA_APPLY_ROUNDS:-3}
mib=${DELTA_APPLY_MIB:-512}
large_mib=${DELTA_APPLY_LARGE_MIB:-2048}
goal=0.5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/bench_delta-size" synth "$work" "$mib" 1
new_md5=$(md5sum "$work/new" | cut -d' ' -f1)
"$BENCH_BIN/bench_delta-size" make "$work/old" "$work/new" "$work/ours" >/dev/null
xdelta3 -9 -B "$(stat -c %s "$work/old")" -f -e -s "$work/old" "$work/new" "$work/xdelta"

declare -A wall cpu
TIMEFORMAT='%R %U %S'
timed() {  # NAME COMMAND...
  local name=$1 w u s
  shift
  { time "$@" >"$work/out.txt" 2>&1; } 2>"$work/time"
  read -r w u s <"$work/time"
  wall[$name]+="$w "
  cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}') "
}
ours() {
  cp "$work/ours" "$work/patch"
  rm -f "$work/result"
  sync
  timed ours "$BENCH_BIN/bench_delta-apply" "$work/old" "$work/patch" "$new_md5" "$work/result"
  read -r _ idle peak <"$work/out.txt"
  cmp -s "$work/result" "$work/new" || { echo "delta-apply: our result differs" >&2; exit 1; }
}
theirs() {
  rm -f "$work/result"
  sync
  timed xdelta3 xdelta3 -d -f -s "$work/old" "$work/xdelta" "$work/result"
  cmp -s "$work/result" "$work/new" || { echo "delta-apply: xdelta3's result differs" >&2; exit 1; }
}
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then ours; theirs; else theirs; ours; fi
done
xdelta_peak=$( { /usr/bin/time -f %M xdelta3 -d -f -s "$work/old" "$work/xdelta" "$work/result"; } 2>&1 | tail -1)

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
row() { printf '%-44s %7.2f s  %7.2f s processor\n' "$1" "$2" "$3"; }
ours_s=$(median "${wall[ours]}")
theirs_s=$(median "${wall[xdelta3]}")
echo "$mib MiB, 1 % changed: our patch $(stat -c %s "$work/ours") bytes, xdelta3's $(stat -c %s "$work/xdelta"); median of $rounds rounds"
row "ours (apply, MD5, rename)" "$ours_s" "$(median "${cpu[ours]}")"
row "xdelta3 -d" "$theirs_s" "$(median "${cpu[xdelta3]}")"
echo "peak resident memory: ours $((peak / 1024)) MiB ($(((peak - idle) / 1024)) MiB above $((idle / 1024)) MiB before), xdelta3 $((xdelta_peak / 1024)) MiB"

if ((large_mib > 0)); then
  rm -f "$work"/*
  "$BENCH_BIN/bench_delta-size" synth "$work" "$large_mib" 0.1
  "$BENCH_BIN/bench_delta-size" make "$work/old" "$work/new" "$work/patch" >/dev/null
  large_md5=$(md5sum "$work/new" | cut -d' ' -f1)
  rm "$work/new"
  read -r seconds idle peak < <("$BENCH_BIN/bench_delta-apply" "$work/old" "$work/patch" "$large_md5" "$work/result")
  echo "$large_mib MiB, 0.1 % changed: applied in $seconds s, peak resident memory $((peak / 1024)) MiB, $(((peak - idle) / 1024)) MiB above $((idle / 1024)) MiB before"
fi
echo "delta-apply: ratio $(awk -v a="$ours_s" -v b="$theirs_s" 'BEGIN {printf "%.2f", a / b}') (goal $goal)"
