#!/usr/bin/env bash
# The program in a real window on an X display (started here with Xvfb),
# playing the data set in the given folder: the window is titled "Demo", and
# both Escape and the close button end the show with exit code 0. Escape or
# a close during loading takes effect when the first scene looks at its
# messages.
set -u
bin="$1"
closer="$2"
data="$3"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
  echo "Xvfb or xdotool missing: skipped"; exit 77; }

if [ -z "${SPINE_UNDER_XVFB:-}" ]; then
  export SPINE_UNDER_XVFB=1
  exec bash "$(dirname "$0")/on_xvfb.sh" 1024x768x24 bash "$0" "$@"
fi

export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; exit 1; }

# Starts the show in a window, waits for it, then runs the given action.
play_and() {
  "$bin" --skip-launcher --windowed --size 320x240 --data "$data" &
  local pid=$! window="" i
  for i in $(seq 1 300); do
    window=$(xdotool search --name '^Demo$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    kill -0 $pid 2>/dev/null && { kill $pid; fail "no window titled Demo appeared"; }
    wait $pid; fail "the show ended by itself with exit code $? before its window was found"
  fi
  sleep 0.5
  "$@" "$window"
  for i in $(seq 1 3000); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then kill $pid; fail "the show did not end after: $*"; fi
  wait $pid
}

press_escape() { xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key Escape; }
close_window() { "$closer" "$1"; }

play_and press_escape; rc=$?
[ $rc -eq 0 ] || fail "Escape ended the show with exit code $rc"
play_and close_window; rc=$?
[ $rc -eq 0 ] || fail "closing the window ended the show with exit code $rc"
echo "window: all checks passed"
