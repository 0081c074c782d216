#!/usr/bin/env bash
# tarn-publish into an empty output against the same work done with standard
# tools: bzip2 -k on two processes (as many as there are cores here) over a
# copy of the tree, then md5sum over it. The tree (2,000 files, 256 MiB of
# mixed content) is made once; they take turns in every round. The ratio is
# of median wall times; the processor time (user and system, children
# included) is shown beside them, as a busy machine skews wall times.
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${PUBLISH_ROUNDS:-3}
files=${PUBLISH_FILES:-2000}
mebibytes=${PUBLISH_MIB:-256}
goal=1.0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/bench_publish" "$work/game" "$files" "$mebibytes"
cp -r "$work/game" "$work/copy"

declare -A wall cpu
TIMEFORMAT='%R %U %S'

# timed NAME COMMAND...: wall and processor seconds (children included).
timed() {
  local name=$1 w u s
  shift
  { time "$@" >"$work/output" 2>&1; } 2>"$work/time"
  read -r w u s <"$work/time"
  wall[$name]+="$w "
  cpu[$name]+="$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}') "
}

ours() {
  rm -rf "$work/out"
  sync
  timed ours "$BENCH_BIN/tarn-publish" --rev 1 --delta-history 0 "$work/game" "$work/out"
}
tools() {
  find "$work/copy" -name '*.bz2' -delete
  sync
  # -n spreads the files over both processes; without it xargs would hand
  # them all to one bzip2.
  timed tools sh -c 'cd "$1" && find . -type f -print0 | xargs -0 -P2 -n 16 bzip2 -k -9 &&
    find . -type f ! -name "*.bz2" -print0 | xargs -0 md5sum' sh "$work/copy"
}

for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then ours; tools; else tools; ours; fi
done

# The same compressor at the same level: every copy must match bzip2's own.
sum_sizes() { find "$1" -name '*.bz2' ! -name files.lst.bz2 -printf '%s\n' | awk '{s += $1} END {print s}'; }
ours_bytes=$(sum_sizes "$work/out")
tools_bytes=$(sum_sizes "$work/copy")
[ "$ours_bytes" = "$tools_bytes" ] || {
  echo "publish: compressed sizes differ: $ours_bytes against $tools_bytes" >&2
  exit 1
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
mib_per_s() { awk -v t="$1" -v m="$mebibytes" 'BEGIN {printf "%.1f", m / t}'; }

ours_s=$(median "${wall[ours]}")
tools_s=$(median "${wall[tools]}")
echo "$files files, $mebibytes MiB ($(awk -v b="$ours_bytes" 'BEGIN {printf "%.1f", b / 1048576}') MiB compressed), $(nproc) cores, median of $rounds rounds"
row() { printf '%-34s %7.2f s  %5s MiB/s  %7.2f s processor\n' "$1" "$2" "$(mib_per_s "$2")" "$3"; }
row "tarn-publish" "$ours_s" "$(median "${cpu[ours]}")"
row "xargs -P2 bzip2 -k, then md5sum" "$tools_s" "$(median "${cpu[tools]}")"
# A small change to each of the largest files, published over the last
# output with patches and without.
cp -r "$work/out" "$work/with"
cp -r "$work/out" "$work/without"
# sed reads to the end: head would leave sort writing into a closed pipe.
find "$work/game" -type f -printf '%s %p\n' | sort -rn | sed -n "1,${PUBLISH_CHANGED:-8}p" |
  while read -r size path; do
    printf 'changed' | dd of="$path" bs=1 seek=$((size / 2)) conv=notrunc status=none
  done
timed with "$BENCH_BIN/tarn-publish" --rev 2 "$work/game" "$work/with"
grep '^deltas:' "$work/output" || true
timed without "$BENCH_BIN/tarn-publish" --rev 2 --delta-history 0 "$work/game" "$work/without"
row "republished, with patches" "$(median "${wall[with]}")" "$(median "${cpu[with]}")"
row "republished, without patches" "$(median "${wall[without]}")" "$(median "${cpu[without]}")"
echo "publish: ratio $(awk -v a="$ours_s" -v b="$tools_s" 'BEGIN {printf "%.2f", a / b}') (goal $goal)"
