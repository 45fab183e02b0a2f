#!/usr/bin/env bash
# Builds and installs the library, builds the GoogleTest sample against the installed
# package and Debian's GoogleTest, and runs it with the report switched on. The sample
# fails some of its tests on purpose; the script fails only when no report was written.
# The last line is "Report: <path>", the full path of the report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

ensure_packages cmake make g++ libgtest-dev
jobs=$(jobs_count)
work="$root/build/gtest-sample"
prefix="$work/install"

mkdir -p "$work"
echo "== building and installing the library, then the GoogleTest sample against it (log: $work/build.log)"
{
    cmake -S . -B "$work/library" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$work/library" -j "$jobs"
    cmake --install "$work/library" --prefix "$prefix"
    cmake -S examples/gtest_sample -B "$work/app" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$prefix"
    cmake --build "$work/app" -j "$jobs"
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

echo "== running the sample with --testreport; some of its tests fail on purpose, to show failures in the report"
output=$("$work/app/gtest_sample" --testreport) || true
printf '%s\n' "$output"
report=$(printf '%s\n' "$output" | sed -n 's/^\[ REPORT   \] //p')
[ -n "$report" ] && [ -f "$report" ] || { echo "gtest_sample wrote no report" >&2; exit 1; }
echo "Report: $report"
