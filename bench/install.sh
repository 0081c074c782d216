#!/usr/bin/env bash
# A fresh install of 2,000 files and 256 MiB of mixed content: a whole update
# run into an empty game directory against "aria2c -j 8" fetching every .bz2
# file followed by "xargs -P 2 bunzip2". The tree is made and published with
# tarn-publish once (a quarter of it critical, Rev 1); bench_install serves
# it with nginx on 127.0.0.1, times both and checks every install.
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${INSTALL_ROUNDS:-3}
files=${INSTALL_FILES:-2000}
mebibytes=${INSTALL_MIB:-256}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BIN/bench_install" --generate "$work/tree" "$files" "$mebibytes"
"$BENCH_BIN/tarn-publish" --rev 1 --critical 'd0*/**' "$work/tree" "$work/server" >/dev/null
(cd "$work/server" && find . -name '*.bz2' ! -path ./files.lst.bz2 -printf '%P\n' |
  sed 's/\.bz2$//' | sort) >"$work/paths"
sync

"$BENCH_BIN/bench_install" "$work/tree" "$work/server" "$work/paths" "$rounds"
