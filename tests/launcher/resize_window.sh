#!/usr/bin/env bash
# The picture on a real X display (Xvfb, 1280 x 720). A window resized by the
# user keeps the 4:3 picture: the show starts in a 640 x 480 window, the
# window is made 800 x 400, and a screenshot two seconds into scene 1 shows
# the 533 x 400 picture centred between black bars of 133 and 134 columns.
# --desktop covers the screen at its own size, the picture pillarboxed.
set -u
bin="$1"
probe="$2"
data="$3"
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
  echo "xvfb-run or xdotool missing: skipped"; exit 77; }
if [ -z "${RESIZE_UNDER_XVFB:-}" ]; then
  export RESIZE_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
source "$(dirname "$0")/wait_for_shot.sh"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$bin" --skip-launcher --windowed --size 640x480 --fixed-fps 30 --design off --data "$data" \
  --scene 1 --screenshot "1:2:$work/resized.png" &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Demo$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Demo appeared"
xdotool windowsize "$window" 800 400
wait_for_shot "$pid" "$work/resized.png" "$probe" || fail "no screenshot was taken"
pid=
read -r w h l r t b <<<"$("$probe" bars "$work/resized.png")"
[ "$w $h" = "800 400" ] || fail "the screenshot is $w x $h, not the resized 800 x 400"
[ "$l $r $t $b" = "133 134 0 0" ] || fail "black bands $l $r $t $b, want 133 134 0 0"
echo "resized window: picture between bars of $l and $r columns"

"$bin" --skip-launcher --desktop --fixed-fps 30 --data "$data" \
  --scene 6 --screenshot "6:1:$work/desktop.png" &
wait_for_shot $! "$work/desktop.png" "$probe" || fail "--desktop: no screenshot was taken"
read -r w h l r t b <<<"$("$probe" bars "$work/desktop.png")"
[ "$w $h $l $r $t $b" = "1280 720 160 160 0 0" ] \
  || fail "--desktop: $w x $h with black bands $l $r $t $b, want 1280 x 720 with 160 160 0 0"
echo "desktop fullscreen: $w x $h, picture between bars of $l and $r columns"
