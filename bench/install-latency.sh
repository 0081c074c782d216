#!/usr/bin/env bash
# A fresh install of 2,000 small files (4 to 64 KiB, mixed content) from a
# distant server: nginx on 127.0.0.1 behind bench/relay.py, which holds every
# chunk 25 ms in each direction. A whole update run into an empty game
# directory against "aria2c -j 8 -x 1" fetching every .bz2 file through the
# same relay followed by "xargs -P 2 bunzip2". The tree is made and published
# with tarn-publish once (a quarter of it critical, Rev 1); bench_install-latency
# serves it, times both and checks every install. A second figure
# (install-latency-limited) limits nginx to 2 connections per client, 503
# beyond, against "aria2c -j 2 -x 1".
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${INSTALL_LATENCY_ROUNDS:-3}
files=${INSTALL_LATENCY_FILES:-2000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/bench_install-latency" --generate-small "$work/tree" "$files" 4 64
"$BENCH_BIN/tarn-publish" --rev 1 --critical 'd0*/**' "$work/tree" "$work/server" >/dev/null
(cd "$work/server" && find . -name '*.bz2' ! -path ./files.lst.bz2 -printf '%P\n' |
  sed 's/\.bz2$//' | sort) >"$work/paths"
sync

"$BENCH_BIN/bench_install-latency" "$work/tree" "$work/server" "$work/paths" "$rounds" \
  "$(dirname "$0")/relay.py"
