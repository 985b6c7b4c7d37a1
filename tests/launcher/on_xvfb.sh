#!/usr/bin/env bash
# on_xvfb.sh WxHxD COMMAND...: runs COMMAND on a display of its own. Xvfb
# picks a free display number itself (-displayfd) and says which, so tests
# started at the same moment never end up sharing one server (xvfb-run -a
# picks a number from the lock files, and two runs can pick the same one).
set -u
screen="$1"; shift
command -v Xvfb >/dev/null || { echo "Xvfb missing: skipped"; exit 77; }
dir=$(mktemp -d)
mkfifo "$dir/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/number" \
  >"$dir/xvfb.log" 2>&1 &
xvfb=$!
number=$(timeout 60 head -n 1 "$dir/number")
if [ -z "$number" ]; then
  echo "FAIL: Xvfb did not start:"; cat "$dir/xvfb.log"
  kill "$xvfb" 2>/dev/null; rm -rf "$dir"; exit 1
fi
DISPLAY=":$number" "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $rc
