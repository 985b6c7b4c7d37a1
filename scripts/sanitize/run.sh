#!/usr/bin/env bash
# The sanitizer preset end to end: builds build-sanitize/ (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer on every target), runs the
# whole test suite in it, then plays the complete show headless with the
# same instrumentation. Any sanitizer report fails the run; leaks may be
# suppressed only inside Mesa and SDL (lsan.supp, each with its reason).
#
#   scripts/sanitize/run.sh [--no-show]
set -euo pipefail
cd "$(dirname "$0")/../.."
show=1
[ "${1:-}" = "--no-show" ] && show=0

bash scripts/setup.sh sanitize
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"

if [ "$show" -eq 1 ]; then
  BUILD=build-sanitize
  export SDL_AUDIODRIVER=dummy
  # In runs that load the GL driver, LeakSanitizer's record of the dynamic
  # TLS blocks it saw handed out can hold a bogus range, and its leak check
  # then crashes at the exit of a run that was clean ("Tracer caught signal
  # 11"). Without that record it still scans every thread's stack and static
  # TLS; the test preset sets the same.
  export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
  export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LD_PRELOAD=$PWD/$BUILD/tests/libkeep_libraries.so  # the GL driver stays loaded
  start=$(date +%s)
  status=0
  "$BUILD/mirelune" --headless --fixed-fps 30 --size 320x240 --data "$BUILD/data" \
    >"$BUILD/sanitized-show.log" 2>&1 || status=$?
  echo "sanitized show: $(( $(date +%s) - start )) s, exit $status"
  if [ "$status" -ne 0 ] || grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$BUILD/sanitized-show.log"; then
    grep -E -A30 "ERROR: (Address|Leak)Sanitizer|runtime error:" "$BUILD/sanitized-show.log" | head -80
    echo "sanitized show: FAILED (log: $BUILD/sanitized-show.log)"
    exit 1
  fi
  echo "sanitized show: clean"
fi
