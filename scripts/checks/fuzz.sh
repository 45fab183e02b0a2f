#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehavior-
# Sanitizer into build/fuzz/ and runs every target for FUZZ_SECONDS (60) seconds, up to
# TESTREPORT_JOBS targets side by side, one process each. Fails on any crash, leak, failed
# check, hang (-timeout) or memory overrun (-rss_limit_mb, -malloc_limit_mb); the input
# that failed is kept in build/fuzz/artifacts/<target>/ and each run's log in
# build/fuzz/logs/<target>.log.
#
# Each run starts from the seeds in fuzz/corpus/<target>/ (read only) and collects what it
# finds in build/fuzz/corpus/<target>/, emptied at the start.
#
# Longer runs, by hand, after one run of this script has built the targets:
#   FUZZ_SECONDS=3600 bash scripts/checks/fuzz.sh        # every target for an hour
# or one target with several workers, keeping what it finds:
#   cd build/fuzz && mkdir -p corpus/fragment_write
#   ./fuzz/fuzz_fragment_write -jobs=8 -workers=8 -max_total_time=7200 -timeout=10 \
#       -dict=../../fuzz/fragment_write.dict corpus/fragment_write ../../fuzz/corpus/fragment_write
# A failing input is replayed by passing its file: ./fuzz/fuzz_fragment_write crash-<hash>.
# Copy a few small inputs that reach new code into fuzz/corpus/<target>/ to keep them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. scripts/deps.sh

# libclang-rt-14-dev holds libFuzzer and the sanitizer runtimes; llvm-14 the symbolizer that
# turns the stack of a failure into file and line.
ensure_packages cmake make clang libclang-rt-14-dev llvm-14
jobs=$(jobs_count)
seconds=${FUZZ_SECONDS:-60}
build=build/fuzz

echo "== fuzz: building"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Werror \
    -DTESTREPORT_BUILD_FUZZERS=ON >/dev/null
# Only the fuzzers: the rest of the project is not built for libFuzzer's runtime.
targets=(fragment_write fragment_copy suite_paths test_headers recovery)
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# Per target: the largest input and the options of its own (these come last and win). The
# copy must not need more than its block and the report it writes: no allocation above
# 16 MiB.
declare -A options=(
    [fragment_write]="-max_len=4096"
    [fragment_copy]="-max_len=8192 -malloc_limit_mb=16"
    [suite_paths]="-max_len=1024"
    [test_headers]="-max_len=512"
    [recovery]="-max_len=2048 -len_control=0"
)

# The sandboxes of the targets (HOME and the files of each input) go below build/fuzz/tmp
# (the recovery target's below /dev/shm, see run_target).
rm -rf "$build/tmp" "$build/logs" "$build/artifacts"
mkdir -p "$build/tmp" "$build/logs"
export TMPDIR="$root/$build/tmp"
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=64:${ASAN_OPTIONS:-}"
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

run_target() { # target
    local target=$1
    rm -rf "$build/corpus/$target"
    mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
    local status=0
    # The recovery target makes and removes a whole run folder for each input: on a RAM disk
    # when there is one, where that runs about four times as fast as on a disk.
    local sandbox="$TMPDIR"
    if [ "$target" = recovery ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
        sandbox=$(mktemp -d /dev/shm/testreport-fuzz-XXXXXX)
    fi
    # shellcheck disable=SC2086
    TMPDIR="$sandbox" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1536 \
        -malloc_limit_mb=256 -print_final_stats=1 -dict="fuzz/$target.dict" \
        -artifact_prefix="$build/artifacts/$target/" ${options[$target]} \
        "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1 ||
        status=$?
    [ "$sandbox" = "$TMPDIR" ] || rm -rf "$sandbox"
    echo "$status" >"$build/logs/$target.status"
}

echo "== fuzz: ${targets[*]}, ${seconds} s each, $jobs side by side"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
    status=$(cat "$build/logs/$target.status" 2>/dev/null || echo missing)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
    if [ "$status" = 0 ] && [ -n "$runs" ]; then
        echo "== fuzz $target passed: $runs inputs"
    else
        failed+=("$target")
        echo "== fuzz $target FAILED (exit status $status); the end of build/fuzz/logs/$target.log:"
        tail -n 80 "$build/logs/$target.log"
    fi
done
rm -rf "$build/tmp"
if [ ${#failed[@]} -ne 0 ]; then
    echo "== fuzz failed: ${failed[*]}"
    exit 1
fi
