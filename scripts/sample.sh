#!/usr/bin/env bash
# Builds and installs the library, builds the sample application against the installed
# package and runs it. Says what it does, one line per step; the last line is
# "Report: <path>", the full path of the report the sample wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

ensure_packages cmake make g++
jobs=$(jobs_count)
prefix="$root/build/sample/install"
log="$root/build/sample.log"

mkdir -p build/sample
: >"$log"
# step "what it does" command...: one line for the user, the command's output in the log.
step() {
    local what=$1
    shift
    echo "$what"
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "Failed: $what (the output is above and in $log)" >&2
        exit 1
    fi
}

step "Configuring the library (Release) in build/sample/library" \
    cmake -S . -B build/sample/library -DCMAKE_BUILD_TYPE=Release
step "Building the library" cmake --build build/sample/library -j "$jobs"
step "Installing the library into $prefix" cmake --install build/sample/library --prefix "$prefix"
step "Configuring the sample application against the installed package" \
    cmake -S examples -B build/sample/app -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$prefix"
step "Building the sample application" cmake --build build/sample/app -j "$jobs"
echo "Running the sample application (build/sample/app/sample_suite)"
# The sample prints the JUnit file's path, then the report's path on its last line.
output=$(build/sample/app/sample_suite)
echo "JUnit: $(printf '%s\n' "$output" | head -n 1)"
echo "Report: $(printf '%s\n' "$output" | tail -n 1)"
