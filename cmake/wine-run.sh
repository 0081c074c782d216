#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest and test discovery:
#   wine-run.sh PREFIX PROGRAM [ARGS...]
# PREFIX is the build's own Wine prefix, made on first use and kept. The Wine
# server is kept up between programs (each start otherwise pays 2-5 s), and
# Wine's own processes start with their streams on /dev/null, so that none
# holds the caller's pipes open once the program is done.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No installers for .NET or the HTML engine: there is no network, and the
# engine needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    rm -rf "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$prefix/.ready"
  fi
  # A server already up refuses at once; a new one stays 10 minutes after
  # its last program, and Wine's services, which start with the first
  # program, start here with no pipe of ours. (Neither inherits the lock.)
  if wineserver -p 600 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
