#!/usr/bin/env bash
# Installs the two XML parsers that the GitHub test-report actions use, at the versions in
# the committed lockfile, into DEST/node_modules. Installs Debian's Node.js and npm first
# when this machine has no node.
#
#   npm_install.sh DEST SOURCE_DIR REPO_ROOT
set -euo pipefail
dest=$1 source=$2 root=$3
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    . "$root/scripts/deps.sh"
    ensure_packages nodejs npm
fi
mkdir -p "$dest"
cp "$source/package.json" "$source/package-lock.json" "$dest/"
cd "$dest"
npm ci --no-audit --no-fund --loglevel=error
