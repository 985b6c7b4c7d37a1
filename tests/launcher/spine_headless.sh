#!/usr/bin/env bash
# The program end to end, headless: a deterministic run writes its
# screenshot, exits 0, and a second run gives the identical file; a
# screenshot never reached exits 7; bad command lines exit 2; without
# --data the data set is found from any directory, or its absence said.
set -u
bin="$1"
data="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; exit 1; }

for run in 1 2; do
  "$bin" --headless --fixed-fps 30 --size 320x240 --data "$data" --scene 1 \
    --screenshot "0:0:$work/load$run.png" --screenshot "1:1.0:$work/run$run.png" \
    || fail "run $run exited $?"
  [ -s "$work/run$run.png" ] || fail "run $run wrote no screenshot"
  # Scene 0 is the start-up and loading: its first frame shows the console.
  [ -s "$work/load$run.png" ] || fail "run $run wrote no loading screenshot"
  head -c 8 "$work/load$run.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' \
    || fail "loading screenshot is not a PNG"
done
cmp -s "$work/run1.png" "$work/run2.png" || fail "two runs gave different pictures"
size=$(od -An -tu1 -j16 -N8 "$work/run1.png" | tr -s ' ')
[ "$size" = " 0 0 1 64 0 0 0 240" ] || fail "screenshot is not 320x240 (IHDR: $size)"

# A relative screenshot path is taken from where the program was started,
# even when the run reads its data from elsewhere.
(cd "$work" && "$bin" --headless --fixed-fps 30 --size 160x120 --data "$data" --scene 1 \
    --screenshot 1:0:start.png) || fail "relative screenshot run failed"
[ -s "$work/start.png" ] || fail "relative screenshot path not kept"

# Without --data, from any directory, the run finds its data set: here the
# build folder's data beside the program, which it plays to the end. A copy
# of the program with no data set anywhere says in one line where it looked
# and exits 1.
if [ "$data" -ef "$(dirname "$bin")/data" ]; then
  (cd / && "$bin" --headless --fixed-fps 30 --size 160x120 --scene 6 \
      --screenshot "6:7.9:$work/found.png") || fail "a run from / without --data exited $?"
  [ -s "$work/found.png" ] || fail "a run from / without --data did not reach the end of scene 6"
fi
mkdir "$work/alone"
cp "$bin" "$work/alone/mirelune"
(cd "$work" && XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work/none:relative" HOME="$work" \
    "$work/alone/mirelune" --headless --scene 6) >/dev/null 2>"$work/nodata"
status=$?
[ $status -eq 1 ] || fail "no data set anywhere exited $status, not 1"
[ "$(wc -l <"$work/nodata")" -eq 1 ] || fail "no data set: not one line: $(cat "$work/nodata")"
# XDG_DATA_HOME and XDG_DATA_DIRS name the same folder: it is looked in once.
grep -qF "looked for mirel.mrv in $work, $work/alone, $work/alone/data, $work/share/mirelune and $work/none/mirelune (or give --data DIR)" \
  "$work/nodata" || fail "no data set: $(cat "$work/nodata")"
rm -rf "$work/alone"

# A screenshot the run never reaches is an error on the way out (exit 7),
# after the ones it did reach were written.
"$bin" --headless --fixed-fps 30 --size 160x120 --data "$data" --scene 6 \
  --screenshot "6:0:$work/six.png" --screenshot "6:60:$work/never.png" 2>"$work/err"
status=$?
[ $status -eq 7 ] || fail "a screenshot never taken exited $status, not 7"
[ -s "$work/six.png" ] || fail "the screenshot reached was not written"
[ ! -e "$work/never.png" ] || fail "the screenshot never reached exists"
grep -q "1 screenshot(s) not taken" "$work/err" || fail "no word of the missing screenshot"

"$bin" --size 12 >/dev/null 2>&1; [ $? -eq 2 ] || fail "bad --size did not exit 2"
"$bin" --bogus >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown option did not exit 2"
msg=$("$bin" --bits 24 2>&1 >/dev/null)
[ "$(printf '%s\n' "$msg" | wc -l)" -eq 1 ] || fail "error is not one line: $msg"
"$bin" --help | grep -q -- '--fixed-fps' || fail "--help does not list the options"
"$bin" --version | grep -q '^mirelune ' || fail "--version"
echo "spine: all checks passed"
