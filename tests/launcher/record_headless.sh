#!/usr/bin/env bash
# --record end to end, headless: a whole scene is recorded and reported, an
# interrupted recording is completed and playable, and a bad extension, an
# unwritable path and a full disk each end in one line with a non-zero exit.
set -u
bin="$1"
data="$2"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; exit 1; }
run() { "$bin" --headless --size 160x120 --data "$data" "$@"; }
# An MP4 whose index was written: the "moov" box follows the pictures.
complete_mp4() {
  [ "$(od -An -c -j4 -N4 "$1" | tr -d ' ')" = "ftyp" ] && grep -q moov "$1"
}

# Scene 9 lasts 8 s: frames at 0, 1/30, ..., 8 s.
run --scene 9 --record "$work/nine.mp4" 2>"$work/nine.err" || fail "scene 9 exited $?"
grep -q "recorded $work/nine.mp4: 241 frames, 0:08.0 of show" "$work/nine.err" \
  || fail "scene 9 summary: $(cat "$work/nine.err")"
complete_mp4 "$work/nine.mp4" || fail "scene 9 file is not a complete MP4"

# At 60 frames a second the same 8 s are twice the steps: frames at 0,
# 1/60, ..., 8 s.
run --scene 9 --fixed-fps 60 --record "$work/sixty.mp4" 2>"$work/sixty.err" || fail "60 fps exited $?"
grep -q "recorded $work/sixty.mp4: 481 frames, 0:08.0 of show" "$work/sixty.err" \
  || fail "60 fps summary: $(cat "$work/sixty.err")"
complete_mp4 "$work/sixty.mp4" || fail "60 fps file is not a complete MP4"

# The encoder's settings, as x264 writes them into the stream: the defaults
# (CRF 20, preset veryfast: 10 frames of look-ahead), then --crf and
# --preset (fast: 30 frames).
settings() { grep -a -o "$2=[0-9.]*" "$1" | head -1; }
[ "$(settings "$work/nine.mp4" crf)" = "crf=20.0" ] || fail "default crf: $(settings "$work/nine.mp4" crf)"
[ "$(settings "$work/nine.mp4" rc_lookahead)" = "rc_lookahead=10" ] || fail "default preset"
run --scene 9 --record "$work/tuned.mp4" --crf 30 --preset fast 2>"$work/tuned.err" \
  || fail "--crf 30 --preset fast exited $?"
[ "$(settings "$work/tuned.mp4" crf)" = "crf=30.0" ] || fail "--crf 30: $(settings "$work/tuned.mp4" crf)"
[ "$(settings "$work/tuned.mp4" rc_lookahead)" = "rc_lookahead=30" ] \
  || fail "--preset fast: $(settings "$work/tuned.mp4" rc_lookahead)"

# Ctrl-C part-way through the end credits (102 s): the run ends at once,
# cleanly, and the file is complete up to there.
"$bin" --headless --size 160x120 --data "$data" --scene 11 --record "$work/stop.mkv" \
  2>"$work/stop.err" &
pid=$!
# Written from the first scene frame on; the interrupt comes a moment later.
for _ in $(seq 600); do
  [ "$(stat -c %s "$work/stop.mkv" 2>/dev/null || echo 0)" -gt 0 ] && break
  sleep 0.1
done
sleep 1
kill -INT "$pid"
wait "$pid"; code=$?
pid=
[ "$code" -eq 0 ] || fail "interrupted recording exited $code: $(cat "$work/stop.err")"
grep -q "stopped early" "$work/stop.err" || fail "interrupt not reported: $(cat "$work/stop.err")"
# Matroska ends with its cues (the seek index), written when it is completed.
tail -c 4096 "$work/stop.mkv" | grep -q $'\x1c\x53\xbb\x6b' || fail "interrupted MKV has no cues"

# Refusals: one line each, non-zero.
one_line() { [ "$(printf '%s\n' "$1" | wc -l)" -eq 1 ] && [ -n "$1" ]; }
msg=$(run --record "$work/show.avi" 2>&1 >/dev/null); code=$?
[ "$code" -eq 2 ] || fail "bad extension exited $code"
one_line "$msg" || fail "bad extension: $msg"
msg=$(run --scene 9 --record "$work/bad.mp4" --crf 99 2>&1 >/dev/null); code=$?
[ "$code" -eq 2 ] || fail "--crf 99 exited $code"
one_line "$msg" || fail "--crf 99: $msg"
msg=$(run --scene 9 --record "$work/bad.mp4" --preset quick 2>&1 >/dev/null); code=$?
[ "$code" -eq 2 ] || fail "--preset quick exited $code"
one_line "$msg" || fail "--preset quick: $msg"
msg=$(run --record "$work/no/such/folder/show.mp4" 2>&1 >/dev/null); code=$?
[ "$code" -eq 5 ] || fail "unwritable path exited $code"
one_line "$msg" || fail "unwritable path: $msg"
ln -s /dev/full "$work/full.mp4"
run --scene 9 --record "$work/full.mp4" 2>"$work/full.err"; code=$?
[ "$code" -eq 5 ] || fail "full disk exited $code"
[ "$(grep -c 'recording failed' "$work/full.err")" -eq 1 ] || fail "full disk: $(cat "$work/full.err")"
grep -q 'No space left on device' "$work/full.err" || fail "full disk reason: $(cat "$work/full.err")"
grep -q 'recorded ' "$work/full.err" && fail "a failed recording was reported done"
echo "record: all checks passed"
