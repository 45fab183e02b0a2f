#!/usr/bin/env bash
# Cross-builds the library, its tests and the sample application for Windows x64 with
# MinGW-w64 and runs them all under Wine: every test binary through ctest (judged by
# GoogleTest's summary), the consumer-package test and the sample application.
# Installs what it needs when it is missing. Fails on the first failure.
#
# Wine gets a fresh prefix and a fresh HOME inside build-win/, so nothing is written into
# the real home (Wine links the Documents folder of its prefix to $HOME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/deps.sh

ensure_packages cmake make g++-mingw-w64-x86-64 googletest wine wine64
jobs=$(jobs_count)

build="$root/build-win"
wine_root="$build/wine"

echo "== windows (MinGW-w64 cross-build under Wine)"
rm -rf "$wine_root"
mkdir -p "$wine_root/home"
export WINEPREFIX="$wine_root/prefix"
export HOME="$wine_root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export LC_ALL=C.UTF-8 # Wine needs it for non-ASCII file names
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no offers to install Mono or Gecko
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY WINEPATH

stop_wine() {
    wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT

# The first start of a prefix takes seconds; do it once before tests start in parallel.
wineboot --init >/dev/null 2>&1
wineserver -w

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESTREPORT_DEVELOPER_MODE=ON -DTESTREPORT_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest -j "$jobs" --output-on-failure)

echo "== windows sample application under Wine"
# The emulator wrapper finds the MinGW runtime DLLs; the program's own DLLs are beside it.
runtime_dirs=$(sed -n 's/^TESTREPORT_MINGW_RUNTIME_DIRS:[A-Z]*=//p' "$build/CMakeCache.txt")
dll_args=()
IFS=';' read -r -a dirs <<<"$runtime_dirs"
for dir in "${dirs[@]}"; do
    dll_args+=("--dll-dir=$dir")
done
output=$(cmake/wine-run.sh "${dll_args[@]}" "$build/bin/sample_suite.exe" | tr -d '\r')
report=$(printf '%s\n' "$output" | tail -n 1)
case "$report" in
*'\Documents\Ombrel Test Suite\ZK Reports\'*.html) ;;
*)
    echo "sample_suite did not name a report under the Documents folder: $output" >&2
    exit 1
    ;;
esac
report_unix=$(winepath -u "$report" 2>/dev/null)
if [ ! -f "$report_unix" ]; then
    echo "sample_suite's report is missing: $report ($report_unix)" >&2
    exit 1
fi
case "$(realpath "$report_unix")" in
"$(realpath "$HOME")"/*) ;;
*)
    echo "sample_suite's report is outside Wine's Documents folder: $report_unix" >&2
    exit 1
    ;;
esac
echo "sample report: $report"
