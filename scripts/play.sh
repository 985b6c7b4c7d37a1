#!/usr/bin/env bash
# Sets up, builds and plays the show. Extra arguments go to the program,
# for example: scripts/play.sh --windowed
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec "${MIRELUNE_BUILD_DIR:-build}/mirelune" "$@"
