#!/usr/bin/env bash
# A whole update run over an up-to-date game tree (10,000 files, 1 GiB of
# mixed sizes), where the run only checks, against "md5sum -c" over the same
# tree; warm cache. The tree and md5sum's checksum file are made once, and
# the patch list takes its digests from that file. bench_check serves the
# list with nginx on 127.0.0.1, times both and checks that nothing was
# fetched.
set -euo pipefail
: "${BENCH_BIN:?run through bench/run}"
rounds=${CHECK_ROUNDS:-5}
files=${CHECK_FILES:-10000}
mebibytes=${CHECK_MIB:-1024}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game" "$work/server"
"$BENCH_BIN/bench_check" --generate "$work/game" "$files" "$mebibytes"

(cd "$work/game" && find . -type f -printf '%P\n' | sort | xargs -d '\n' md5sum) >"$work/sums.md5"
(cd "$work/game" && find . -type f -printf '%P %s\n') >"$work/sizes"
# Every fourth file in files_critical, the rest in files_normal, Rev 1 so that
# both blocks are checked. No copy is ever fetched, so none is made; the size
# field holds the file's own size.
awk 'NR == FNR { size[$1] = $2; next }
     { path = $2; gsub("/", "\\", path)
       line = path "|" $1 "|" size[$2] "\r\n"
       if (FNR % 4 == 1) critical = critical line; else normal = normal line }
     END { printf "[settings]\r\nRev|1\r\n[/settings]\r\n"
           printf "[files_critical]\r\n%s[/files_critical]\r\n", critical
           printf "[files_normal]\r\n%s[/files_normal]\r\n", normal }' \
  "$work/sizes" "$work/sums.md5" | bzip2 -9 >"$work/server/files.lst.bz2"
sync

"$BENCH_BIN/bench_check" "$work/game" "$work/server" "$work/sums.md5" "$rounds"
