#!/usr/bin/env bash
# Regenerates a package's data with the built tools and rewrites its checksums.txt: a thin
# wrapper of `suite generate --write-checksums`, which also validates every input and rewrites
# each answer whose input or main solution changed.
# Usage: tools/package_data.sh TASK [BIN_DIR]   (TASK: guess, overlap, radical, rotation; default build/bin)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: tools/package_data.sh TASK [BIN_DIR]" >&2; exit 2; }
cd "$(dirname "$0")/.."
bin=$(realpath "${2:-build/bin}")
exec "$bin/suite" --root . --bin "$bin" generate "$1" --write-checksums
