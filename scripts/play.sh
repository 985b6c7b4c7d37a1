#!/usr/bin/env bash
# Sets up, builds and plays the show. Extra arguments go to the program,
# for example: scripts/play.sh --windowed
# The show plays from the data container in <build>/data, started in that
# folder like a user's copy, unless a --data DIR argument names an unpacked
# tree to play instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/build.sh --target data
BUILD_DIR="$(cd "${MIRELUNE_BUILD_DIR:-build}" && pwd)"
for arg in "$@"; do
  if [ "$arg" = "--data" ]; then
    exec "$BUILD_DIR/mirelune" "$@"
  fi
done
cd "$BUILD_DIR/data"
exec "$BUILD_DIR/mirelune" "$@"
