#!/usr/bin/env bash
# Headless at a fixed frame rate nothing waits for the screen, so only the
# program keeps the software renderer from queueing every frame it is handed
# (that once took a single-scene run past 2 GB on two render threads). The
# whole load and scene 6 at 800 x 600 must stay well below that: under
# 450 MB resident at the peak, where about 320 MB is what the show needs.
set -u
bin="$1"
data="$2"
export SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2
fail() { echo "FAIL: $*"; exit 1; }
command -v python3 >/dev/null || { echo "SKIP: python3 measures the peak"; exit 77; }

# The child's peak resident set in kB (getrusage), after its exit status.
read -r status peak < <(python3 - "$bin" --headless --fixed-fps 30 --size 800x600 --data "$data" \
  --scene 6 <<'EOF'
import resource, subprocess, sys
run = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(run.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
EOF
)
[ "${status:-}" = 0 ] || fail "the run exited ${status:-?}"
echo "peak resident set: $((peak / 1024)) MB"
[ "$peak" -lt $((450 * 1024)) ] || fail "peak resident set $((peak / 1024)) MB, over 450 MB"
