#!/usr/bin/env bash
# Runs every test: formatting, the Linux build, the AddressSanitizer + UndefinedBehavior-
# Sanitizer build, the ThreadSanitizer build, and the Windows cross-build under Wine.
# Installs what it needs when it is missing. Fails on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

ensure_packages cmake make g++ libgtest-dev clang-format
jobs=$(jobs_count)

echo "== formatting"
git ls-files -co --exclude-standard -- '*.h' '*.cpp' | xargs clang-format --dry-run --Werror

run_suite() { # name, extra cmake arguments...
    local name=$1
    shift
    echo "== $name"
    cmake -S . -B "build/$name" -DTESTREPORT_DEVELOPER_MODE=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    (cd "build/$name" && ctest -j "$jobs" --output-on-failure $CTEST_EXCLUDE)
}

CTEST_EXCLUDE="" run_suite linux -DCMAKE_BUILD_TYPE=Debug -DTESTREPORT_BUILD_EXAMPLES=ON

# An application built without the sanitizers cannot load sanitized libraries, so the
# package test runs in the plain build only.
sanitize="-fno-omit-frame-pointer -fno-sanitize-recover=all"
CTEST_EXCLUDE="-E package_consumer" run_suite asan -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined $sanitize"
CTEST_EXCLUDE="-E package_consumer" run_suite tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=-fsanitize=thread $sanitize"

if [ -x scripts/test-windows.sh ]; then
    scripts/test-windows.sh
fi
echo "== all test runs passed"
