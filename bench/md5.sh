#!/usr/bin/env bash
# DigestFile on a 1 GiB file with a warm cache, against "openssl dgst -md5" on
# the same file, with md5sum beside. The tools take turns in every round; each
# figure is the median wall time of whole runs (process start included).
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${MD5_ROUNDS:-7}
goal=1.10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c 1G /dev/urandom >"$file"
cat "$file" >/dev/null

ours() { "$BENCH_BIN/bench_md5" "$file" | cut -d' ' -f1; }
openssl_md5() { openssl dgst -md5 -r "$file" | cut -d' ' -f1; }
coreutils_md5() { md5sum -b "$file" | cut -d' ' -f1; }

expected=$(openssl_md5)
for tool in ours coreutils_md5; do
  got=$($tool)
  if [ "$got" != "$expected" ]; then
    echo "md5: $tool gives $got, openssl gives $expected" >&2
    exit 1
  fi
done

now() { date +%s%N; }
declare -A times
for ((round = 0; round < rounds; round++)); do
  for tool in ours openssl_md5 coreutils_md5; do
    start=$(now)
    $tool >/dev/null
    times[$tool]+="$(($(now) - start)) "
  done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
seconds() { awk -v ns="$1" 'BEGIN {printf "%.3f", ns / 1e9}'; }
mib_per_s() { awk -v ns="$1" 'BEGIN {printf "%.0f", 1024 / (ns / 1e9)}'; }

ours_ns=$(median "${times[ours]}")
openssl_ns=$(median "${times[openssl_md5]}")
md5sum_ns=$(median "${times[coreutils_md5]}")
echo "1 GiB, warm cache, median of $rounds rounds"
printf '%-20s %s s  %s MiB/s\n' "DigestFile" "$(seconds "$ours_ns")" "$(mib_per_s "$ours_ns")"
printf '%-20s %s s  %s MiB/s\n' "openssl dgst -md5" "$(seconds "$openssl_ns")" "$(mib_per_s "$openssl_ns")"
printf '%-20s %s s  %s MiB/s\n' "md5sum" "$(seconds "$md5sum_ns")" "$(mib_per_s "$md5sum_ns")"
echo "md5: ratio $(awk -v a="$ours_ns" -v b="$openssl_ns" 'BEGIN {printf "%.2f", a / b}') (goal $goal)"
