#!/usr/bin/env bash
# Runs every fuzz target (or those named) for a bounded time and reports each
# one's executions, coverage and findings. Builds the sanitizer preset's fuzz
# targets first (clang, build-sanitize/).
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [TARGET...]
#
# SECONDS per target (default 60), JOBS targets at a time (default: the
# cores). New inputs found go to build-sanitize/fuzz-runs/corpus/<target>; the
# seeds in fuzz/corpus/<target> are only read. A crash, leak, timeout or
# out-of-memory input lands in build-sanitize/fuzz-runs/findings/<target>/ and
# makes the script end with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
jobs=$(nproc)
while getopts "t:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

bash scripts/setup.sh sanitize
BUILD=build-sanitize
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake --preset sanitize >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)" --target "${targets[@]}"

OUT=$PWD/$BUILD/fuzz-runs  # absolute: the targets work in a scratch folder of their own
mkdir -p "$OUT"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1
  local corpus=$OUT/corpus/$t findings=$OUT/findings/$t dict=$OUT/$t.dict
  mkdir -p "$corpus" "$findings"
  cat fuzz/dict/common.dict "fuzz/dict/$t.dict" > "$dict" 2>/dev/null || cp fuzz/dict/common.dict "$dict"
  # stdin is empty: a path read from the input must never wait on a terminal.
  "$BUILD/fuzz/$t" "$corpus" "$PWD/fuzz/corpus/$t" -dict="$dict" -max_total_time="$seconds" \
    -timeout=30 -rss_limit_mb=4096 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$findings/" </dev/null >"$OUT/$t.log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-20s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft findings
for t in "${targets[@]}"; do
  log=$OUT/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  found=$(find "$OUT/findings/$t" -type f | wc -l)
  printf '%-20s %12s %8s %8s %8s  %s\n' "$t" "${runs:--}" "${speed:--}" "${cov:--}" "${ft:--}" "$found"
  if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
    status=1
    find "$OUT/findings/$t" -type f | sed 's/^/    /'
    [ -z "$runs" ] && echo "    (no final statistics: see $log)"
  fi
done
exit $status
