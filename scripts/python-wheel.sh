#!/usr/bin/env bash
# Builds the Python wheel (the testreport package with the native libraries beside its
# module) from a CMake build tree: the Linux build gives a linux_x86_64 wheel, the MinGW
# build a win_amd64 one. The package is taken from the tree's `cmake --install` (which
# writes the version file and gives the libraries their $ORIGIN run path).
#   scripts/python-wheel.sh BUILD_DIR [OUT_DIR]     (OUT_DIR: BUILD_DIR/python/dist)
# The last line is "Wheel: <path>".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=${2:-$build/python/dist}
. "$root/scripts/deps.sh"
ensure_packages python3-build python3-setuptools python3-wheel

stage="$build/python/wheel-stage"
rm -rf "$stage"
mkdir -p "$stage/src/testreport" "$out"
cmake --install "$build" --prefix "$stage/prefix" --strip >"$stage/install.log" 2>&1 ||
    { cat "$stage/install.log" >&2; exit 1; }

package="$stage/prefix/lib/python3/dist-packages/testreport"
cp "$root/bindings/python/pyproject.toml" "$root/bindings/python/setup.py" "$stage/src/"
cp "$package"/*.py "$package/py.typed" "$stage/src/testreport/"
shopt -s nullglob
dlls=("$stage/prefix/bin/"*.dll)
if [ ${#dlls[@]} -gt 0 ]; then
    # testreport.dll, baseutil.dll and the MinGW runtime it was built with.
    cp "${dlls[@]}" "$stage/src/testreport/"
    # The MinGW runtime is installed as it came, with its debug sections.
    if command -v x86_64-w64-mingw32-strip >/dev/null; then
        x86_64-w64-mingw32-strip --strip-debug "$stage/src/testreport/"*.dll
    fi
else
    # One file per library, under the name its users link against (libbaseutil.so.1).
    for library in "$package"/lib*.so.*; do
        [[ $(basename "$library") =~ ^lib[A-Za-z0-9_]+\.so\.[0-9]+$ ]] &&
            cp -L "$library" "$stage/src/testreport/"
    done
fi

(cd "$stage/src" && /usr/bin/python3 -m build --no-isolation --wheel --outdir "$stage/dist" . \
    >"$stage/build.log" 2>&1) || { cat "$stage/build.log" >&2; exit 1; }
wheels=("$stage/dist/"*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "python-wheel: expected one wheel in $stage/dist" >&2; exit 1; }
cp "${wheels[0]}" "$out/"
echo "Wheel: $out/$(basename "${wheels[0]}")"
