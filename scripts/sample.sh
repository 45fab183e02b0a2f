#!/usr/bin/env bash
# Builds and installs the library, builds the sample application against the installed
# package, runs it and prints the full path of the report it wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

ensure_packages cmake make g++
jobs=$(jobs_count)
prefix="$root/build/sample/install"

mkdir -p build/sample
{
    cmake -S . -B build/sample/library -DCMAKE_BUILD_TYPE=Release
    cmake --build build/sample/library -j "$jobs"
    cmake --install build/sample/library --prefix "$prefix"
    cmake -S examples -B build/sample/app -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$prefix"
    cmake --build build/sample/app -j "$jobs"
} >build/sample.log 2>&1 || { cat build/sample.log >&2; exit 1; }

build/sample/app/sample_suite
