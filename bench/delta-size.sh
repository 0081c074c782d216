#!/usr/bin/env bash
# Bytes a player downloads for an update of one large file: our patch (as
# tarn-publish makes it) against the smaller of xdelta3 -9 -B <old size> and
# bsdiff on the same pair, and against the whole .bz2 copy, for
#  (a) real data nobody here wrote: program/libmergedlo.so of Debian 12's
#      libreoffice-core, two consecutive security updates, fetched once with
#      apt-get download and kept under /var/cache/tarn-updater/delta;
#  (b) a synthetic game file of 512 MiB with 1 % of it changed in edits
#      spread over the whole file, insertions included (bench/DeltaPair.h).
# The ratio is the worse of the two cases. bsdiff needs about 17 times the
# file's size in memory and takes long: DELTA_SIZE_BSDIFF=0 leaves it out
# (the yardstick is then xdelta3 alone, and the line says so).
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
mib=${DELTA_SIZE_MIB:-512}
percent=${DELTA_SIZE_PERCENT:-1}
use_bsdiff=${DELTA_SIZE_BSDIFF:-1}
package=libreoffice-core
old_version=${DELTA_SIZE_OLD:-4:7.4.7-1+deb12u13}
new_version=${DELTA_SIZE_NEW:-4:7.4.7-1+deb12u14}
member=usr/lib/libreoffice/program/libmergedlo.so
cache=/var/cache/tarn-updater/delta
goal=1.0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package's largest file in both versions, fetched once.
real_pair() {
  mkdir -p "$cache" "$work/real"
  local side version deb
  for side in old new; do
    version=$old_version
    [ "$side" = new ] && version=$new_version
    deb="$cache/${package}_${version//:/%3a}_amd64.deb"
    [ -s "$deb" ] || (cd "$cache" && apt-get download -q "$package=$version" >/dev/null 2>&1) ||
      return 1
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./$member" >"$work/real/$side"
  done
}

mb() { awk -v b="$1" 'BEGIN {printf "%.2f MB", b / 1e6}'; }
seconds() { awk -v s="$1" -v e="$2" 'BEGIN {printf "%.0f s", e - s}'; }
now() { date +%s.%N; }

worst=0
# measure NAME DIR: sizes for DIR/old -> DIR/new; updates worst.
measure() {
  local name=$1 dir=$2
  local old_size new_size ours t0 t1 t2 t3
  old_size=$(stat -c %s "$dir/old")
  new_size=$(stat -c %s "$dir/new")
  t0=$(now)
  ours=$("$BENCH_BIN/bench_delta-size" make "$dir/old" "$dir/new" "$dir/ours")
  ours=${ours%% *}
  t1=$(now)
  xdelta3 -9 -B "$old_size" -f -e -s "$dir/old" "$dir/new" "$dir/xdelta"
  t2=$(now)
  local xdelta best label bsdiff_text
  xdelta=$(stat -c %s "$dir/xdelta")
  best=$xdelta label="xdelta3 -9 -B"
  if [ "$use_bsdiff" = 1 ]; then
    bsdiff "$dir/old" "$dir/new" "$dir/bsdiff"
    t3=$(now)
    local bs
    bs=$(stat -c %s "$dir/bsdiff")
    bsdiff_text="bsdiff $(mb "$bs") ($(seconds "$t2" "$t3"))"
    if ((bs < best)); then best=$bs label=bsdiff; fi
  else
    bsdiff_text="bsdiff left out"
  fi
  local whole
  whole=$(bzip2 -9 -c "$dir/new" | wc -c)
  local ratio share
  ratio=$(awk -v a="$ours" -v b="$best" 'BEGIN {printf "%.2f", a / b}')
  share=$(awk -v a="$ours" -v b="$whole" 'BEGIN {printf "%.4f", a / b}')
  echo "$name: $(mb "$old_size") -> $(mb "$new_size")"
  echo "    ours $(mb "$ours") ($(seconds "$t0" "$t1")), xdelta3 -9 -B $(mb "$xdelta") ($(seconds "$t1" "$t2")), $bsdiff_text, whole .bz2 $(mb "$whole")"
  echo "    ours / $label $ratio, ours / whole .bz2 $share"
  worst=$(awk -v a="$ratio" -v w="$worst" 'BEGIN {print (a > w ? a : w)}')
}

if real_pair; then
  measure "(a) $member of $package $old_version -> $new_version" "$work/real"
else
  echo "(a) $package $old_version and $new_version cannot be had from the Debian mirror or $cache: left out"
fi
rm -rf "$work/real"
mkdir -p "$work/synthetic"
"$BENCH_BIN/bench_delta-size" synth "$work/synthetic" "$mib" "$percent"
measure "(b) synthetic game file, $percent % changed in spread edits" "$work/synthetic"
echo "delta-size: ratio $worst (goal $goal)"
