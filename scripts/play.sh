#!/usr/bin/env bash
# Sets up, builds and plays the show. Extra arguments go to the program,
# for example: scripts/play.sh --windowed
# The show plays from the generated data set in <build>/data unless a
# --data DIR argument names another tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/build.sh --target data
BUILD_DIR="${MIRELUNE_BUILD_DIR:-build}"
args=("$@")
own_data=0
for arg in "$@"; do
  if [ "$arg" = "--data" ]; then own_data=1; fi
done
if [ "$own_data" -eq 0 ]; then
  args=(--data "$BUILD_DIR/data" "${args[@]}")
fi
exec "$BUILD_DIR/mirelune" "${args[@]}"
