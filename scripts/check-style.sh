#!/usr/bin/env bash
# Style checks: clang-format over every C++ file in the tree, then clang-tidy
# with the checked-in .clang-tidy files over every source file of a build's
# compile_commands.json (default build/debug, which must be configured).
# Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}

echo "== clang-format"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== clang-tidy"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 1; }
# Moc and resource code is generated: the project's own sources only. GCC-only
# warning options in the compile commands are not clang-tidy's concern, and
# sign changes are left out of -Wconversion as GCC does (see tarn_strict).
root=$(pwd)
start=$SECONDS
# The tests' precompiled header is GCC's, which clang cannot read: clang-tidy
# gets the commands without it, so each source is checked with the includes
# it names itself. The precompiled header's own sources are not ours to check.
tidy=$build/tidy
mkdir -p "$tidy"
sed -E 's# -Winvalid-pch##; s# -include [^ ]*/cmake_pch\.hxx##' "$build/compile_commands.json" \
  >"$tidy/compile_commands.json"
run-clang-tidy -quiet -j2 -p "$tidy" -extra-arg=-Wno-unknown-warning-option \
  -extra-arg=-Wno-sign-conversion \
  "^$root/(app|assets|bench|controls|fuzz|platform|support|tests|tools|update)/.*\\.cpp\$" \
  >"$build/clang-tidy.log" 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E '(warning|error):' | sort -u || true
echo "clang-tidy: $((SECONDS - start)) s"
exit "${status:-0}"
