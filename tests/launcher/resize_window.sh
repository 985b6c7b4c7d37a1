#!/usr/bin/env bash
# The picture on a real X display (Xvfb, 1280 x 720). A window resized by the
# user keeps the 4:3 picture: the show starts in a 640 x 480 window, the
# window is made 800 x 400, and a screenshot two seconds into scene 1 shows
# the 533 x 400 picture centred between black bars of 133 and 134 columns.
# A window made 500 x 300 while scene 10 plays, shortly before its cut at
# 30 s, shows the whole freeze-frame in its 400 x 300 picture: the capture
# is made in a window lower than the 512 x 512 it takes.
# --desktop covers the screen at its own size, the picture pillarboxed.
set -u
bin="$1"
probe="$2"
data="$3"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
  echo "Xvfb or xdotool missing: skipped"; exit 77; }
if [ -z "${RESIZE_UNDER_XVFB:-}" ]; then
  export RESIZE_UNDER_XVFB=1
  exec bash "$(dirname "$0")/on_xvfb.sh" 1280x720x24 bash "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
source "$(dirname "$0")/wait_for_shot.sh"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The show's window, once it is there (up to 30 s); false if it never came.
show_window() {
  local window
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Demo$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}

"$bin" --skip-launcher --windowed --size 640x480 --fixed-fps 30 --design off --data "$data" \
  --scene 1 --screenshot "1:2:$work/resized.png" &
pid=$!
window=$(show_window) || fail "no window titled Demo appeared"
xdotool windowsize "$window" 800 400
wait_for_shot "$pid" "$work/resized.png" "$probe" || fail "no screenshot was taken"
pid=
read -r w h l r t b <<<"$("$probe" bars "$work/resized.png")"
[ "$w $h" = "800 400" ] || fail "the screenshot is $w x $h, not the resized 800 x 400"
[ "$l $r $t $b" = "133 134 0 0" ] || fail "black bands $l $r $t $b, want 133 134 0 0"
echo "resized window: picture between bars of $l and $r columns"

"$bin" --skip-launcher --windowed --size 640x480 --fixed-fps 30 --data "$data" \
  --scene 10 --screenshot "10:20:$work/before-cut.png" --screenshot "10:30:$work/cut.png" &
pid=$!
window=$(show_window) || fail "scene 10: no window titled Demo appeared"
for _ in $(seq 1 1200); do
  [ -s "$work/before-cut.png" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
xdotool windowsize "$window" 500 300
wait_for_shot "$pid" "$work/cut.png" "$probe" || fail "scene 10: no screenshot of the cut was taken"
pid=
read -r w h l r t b <<<"$("$probe" bars "$work/cut.png")"
[ "$w $h $l $r $t $b" = "500 300 50 50 0 0" ] \
  || fail "the cut in a 500 x 300 window: $w x $h with black bands $l $r $t $b, want 500 x 300 with 50 50 0 0"
read -r top right <<<"$("$probe" dark "$work/cut.png")"
[ "$top $right" = "0 0" ] \
  || fail "the cut in a 500 x 300 window: $top dark rows at the top and $right dark columns at the right of the freeze-frame"
echo "resized during scene 10: the freeze-frame is whole in the 400 x 300 picture"

"$bin" --skip-launcher --desktop --fixed-fps 30 --data "$data" \
  --scene 6 --screenshot "6:1:$work/desktop.png" &
wait_for_shot $! "$work/desktop.png" "$probe" || fail "--desktop: no screenshot was taken"
read -r w h l r t b <<<"$("$probe" bars "$work/desktop.png")"
[ "$w $h $l $r $t $b" = "1280 720 160 160 0 0" ] \
  || fail "--desktop: $w x $h with black bands $l $r $t $b, want 1280 x 720 with 160 160 0 0"
echo "desktop fullscreen: $w x $h, picture between bars of $l and $r columns"
