#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh [--dll-dir=DIR]... PROGRAM [ARGS]...
# Each DIR is searched for DLLs (through WINEPATH) before what WINEPATH already holds.
# WINEPREFIX, HOME and the rest of Wine's environment come from the caller.
dirs=""
while [ $# -gt 0 ]; do
    case "$1" in
    --dll-dir=*) dirs="${dirs}${dirs:+;}${1#--dll-dir=}" ;;
    *) break ;;
    esac
    shift
done
if [ $# -eq 0 ]; then
    echo "usage: wine-run.sh [--dll-dir=DIR]... PROGRAM [ARGS]..." >&2
    exit 2
fi
if [ -n "$dirs" ]; then
    WINEPATH="${dirs}${WINEPATH:+;}${WINEPATH}"
    export WINEPATH
fi
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
