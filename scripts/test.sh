#!/usr/bin/env bash
# Runs every test: formatting, the Linux build, the AddressSanitizer + UndefinedBehavior-
# Sanitizer build, the ThreadSanitizer build, the Windows cross-build under Wine, and every
# extra check in scripts/checks/. Installs what it needs when it is missing. Fails when any
# run fails.
#
# The Linux build runs first (the other runs may use what it built); the others run side by
# side, each into its own log under build/logs/, printed when the run fails.
#
# The Debian packages of every run are listed, one file per capability, in
# scripts/packages.d/*.txt (names separated by blanks or lines; # starts a comment), and
# installed here, before the runs start side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

extra_packages=()
for list in scripts/packages.d/*.txt; do
    [ -f "$list" ] || continue
    read -r -a names <<<"$(sed 's/#.*//' "$list" | tr '\n' ' ')"
    extra_packages+=("${names[@]}")
done
ensure_packages cmake make g++ libgtest-dev clang-format "${extra_packages[@]}"
jobs=$(jobs_count)
export TESTREPORT_JOBS=$jobs

echo "== formatting"
git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c' | xargs clang-format --dry-run --Werror

run_suite() { # name, ctest arguments (one word), extra cmake arguments...
    local name=$1 ctest_args=$2
    shift 2
    echo "== $name"
    cmake -S . -B "build/$name" -DTESTREPORT_DEVELOPER_MODE=ON "$@" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    # shellcheck disable=SC2086
    (cd "build/$name" && ctest -j "$jobs" --output-on-failure $ctest_args)
}

run_suite linux "" -DCMAKE_BUILD_TYPE=Debug -DTESTREPORT_BUILD_EXAMPLES=ON

# An application built without the sanitizers cannot load sanitized libraries, so tests
# labelled "plain" (the package consumers, bindings loaded by other runtimes) run in the
# plain build only.
sanitize="-fno-omit-frame-pointer -fno-sanitize-recover=all"
runs=(asan tsan)
run_asan() {
    run_suite asan "-LE plain" -DCMAKE_BUILD_TYPE=Debug \
        "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined $sanitize" \
        "-DCMAKE_C_FLAGS=-fsanitize=address,undefined $sanitize"
}
run_tsan() {
    run_suite tsan "-LE plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS=-fsanitize=thread $sanitize" \
        "-DCMAKE_C_FLAGS=-fsanitize=thread $sanitize"
}
if [ -x scripts/test-windows.sh ]; then
    runs+=(windows)
    run_windows() { scripts/test-windows.sh; }
fi
for check in scripts/checks/*.sh; do
    [ -f "$check" ] || continue
    name=$(basename "$check" .sh)
    runs+=("$name")
    eval "run_$name() { bash '$root/$check'; }"
done

# Each run notes how long it took in build/logs/<run>.seconds; while runs go on, a line every
# 30 s names those still running.
timed_run() { # name
    local start rc=0
    start=$(date +%s)
    "run_$1" >"build/logs/$1.log" 2>&1 || rc=$?
    echo $(($(date +%s) - start)) >"build/logs/$1.seconds"
    return $rc
}
report_progress() {
    local start still run
    start=$(date +%s)
    while sleep 30; do
        still=()
        for run in "${runs[@]}"; do
            [ -e "build/logs/$run.seconds" ] || still+=("$run")
        done
        [ ${#still[@]} -eq 0 ] && return
        echo "== still running after $(($(date +%s) - start)) s: ${still[*]}"
    done
}

mkdir -p build/logs
declare -A pids
for run in "${runs[@]}"; do
    rm -f "build/logs/$run.seconds"
    timed_run "$run" &
    pids[$run]=$!
done
report_progress &
progress=$!
failed=()
for run in "${runs[@]}"; do
    if wait "${pids[$run]}"; then
        echo "== $run passed ($(cat "build/logs/$run.seconds") s)"
    else
        failed+=("$run")
    fi
done
kill "$progress" 2>/dev/null || true
wait "$progress" 2>/dev/null || true
for run in "${failed[@]}"; do
    echo "== $run FAILED after $(cat "build/logs/$run.seconds" 2>/dev/null || echo '?') s; its log (build/logs/$run.log):"
    cat "build/logs/$run.log"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "== failed: ${failed[*]}"
    exit 1
fi
echo "== all test runs passed"
