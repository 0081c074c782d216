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
run-clang-tidy -quiet -j2 -p "$build" -extra-arg=-Wno-unknown-warning-option \
  -extra-arg=-Wno-sign-conversion \
  "^$root/(app|assets|bench|controls|fuzz|platform|support|tests|tools|update)/.*\\.cpp\$" \
  >"$build/clang-tidy.log" 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E '(warning|error):' | sort -u || true
echo "clang-tidy: $((SECONDS - start)) s"
exit "${status:-0}"
