#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh [--wine-root=DIR] [--dll-dir=DIR]... PROGRAM [ARGS]...
# Each --dll-dir is searched for DLLs (through WINEPATH) before what WINEPATH already holds.
# --wine-root keeps Wine's files in DIR unless the caller set WINEPREFIX: the prefix in
# DIR/prefix and the home folder (which Wine links the Documents folder to) in DIR/home, so
# that nothing is written into the real home; the first run creates the prefix, once even
# when many programs start at the same time. Without it WINEPREFIX, HOME and the rest of
# Wine's environment come from the caller.
dirs=""
root=""
while [ $# -gt 0 ]; do
    case "$1" in
    --dll-dir=*) dirs="${dirs}${dirs:+;}${1#--dll-dir=}" ;;
    --wine-root=*) root="${1#--wine-root=}" ;;
    *) break ;;
    esac
    shift
done
if [ $# -eq 0 ]; then
    echo "usage: wine-run.sh [--dll-dir=DIR]... PROGRAM [ARGS]..." >&2
    exit 2
fi
if [ -n "$root" ] && [ -z "${WINEPREFIX:-}" ]; then
    mkdir -p "$root/home"
    WINEPREFIX="$root/prefix"
    HOME="$root/home"
    XDG_CONFIG_HOME="$HOME/.config"
    XDG_DATA_HOME="$HOME/.local/share"
    WINEARCH=win64
    WINEDLLOVERRIDES="mscoree,mshtml=" # no offers to install Mono or Gecko
    LC_ALL=C.UTF-8                      # Wine needs it for non-ASCII file names
    export WINEPREFIX HOME XDG_CONFIG_HOME XDG_DATA_HOME WINEARCH WINEDLLOVERRIDES LC_ALL
    unset DISPLAY WAYLAND_DISPLAY
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        flock "$root/.init-lock" sh -c \
            '[ -f "$WINEPREFIX/system.reg" ] || { WINEDEBUG=-all wineboot --init >/dev/null 2>&1; wineserver -w; }'
    fi
fi
if [ -n "$dirs" ]; then
    WINEPATH="${dirs}${WINEPATH:+;}${WINEPATH}"
    export WINEPATH
fi
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
