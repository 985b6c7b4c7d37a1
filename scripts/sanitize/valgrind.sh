#!/usr/bin/env bash
# Valgrind memcheck of a short headless show: the start-up, the whole load
# and scene 1 at 320 x 240, from the default build (build/ or
# $MIRELUNE_BUILD_DIR). Ends with status 1 when memcheck reports an invalid
# read or write, a use of uninitialised memory or a definite leak in our
# code; what lies inside Mesa, LLVM or SDL is suppressed (valgrind.supp,
# each entry with its reason). The full report is left in
# <build>/valgrind/memcheck.log.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${MIRELUNE_BUILD_DIR:-build}
bash scripts/setup.sh memcheck
[ -x "$BUILD/mirelune" ] && [ -d "$BUILD/data" ] && [ -f "$BUILD/tests/libkeep_libraries.so" ] \
  || bash scripts/build.sh

OUT=$BUILD/valgrind
mkdir -p "$OUT"
log=$OUT/memcheck.log
export SDL_AUDIODRIVER=dummy
# One rendering thread: memcheck runs threads one at a time anyway.
export LP_NUM_THREADS=0
# The GL driver stays loaded at exit, so what it keeps is not reported lost
# from an unknown module (tests/support/keep_libraries.c).
keep=$PWD/$BUILD/tests/libkeep_libraries.so
start=$(date +%s)
status=0
LD_PRELOAD="$keep" valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --track-origins=no \
  --suppressions=scripts/sanitize/valgrind.supp --gen-suppressions=all \
  --num-callers=30 --keep-debuginfo=yes --log-file="$log" \
  "$BUILD/mirelune" --headless --fixed-fps 30 --size 320x240 --data "$BUILD/data" --scene 1 \
  >"$OUT/stdout.log" 2>"$OUT/stderr.log" || status=$?
echo "valgrind: $(( $(date +%s) - start )) s, program exit $status"
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost" "$log" | sed 's/^==[0-9]*== //'
if [ "$status" -ne 0 ]; then
  echo "memcheck found errors (or the show failed): see $log"
  exit 1
fi
echo "valgrind: clean"
