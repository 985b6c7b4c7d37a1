#!/usr/bin/env bash
# The 4:3 picture in screens of other shapes, headless: at 1280 x 720 black
# bars left and right, at 1024 x 1024 above and below, exactly as wide as the
# picture leaves free (so nothing is drawn in them and the picture's edges
# have no holes), and inside them the picture of a 4:3 run of the same size.
set -u
bin="$1"
probe="$2"
data="$3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
source "$(dirname "$0")/wait_for_shot.sh"
fail() { echo "FAIL: $*"; exit 1; }
# Plays scene SCENE at SIZE until its screenshot at TIME is written whole,
# then ends the run: the rest of the scene is not needed.
shot() {  # SIZE SCENE TIME FILE
  rm -f "$4"
  "$bin" --headless --fixed-fps 30 --size "$1" --data "$data" --scene "$2" \
    --screenshot "$2:$3:$4" >/dev/null 2>"$work/err" &
  wait_for_shot $! "$4" "$probe" || fail "no screenshot of scene $2 at $1: $(cat "$work/err")"
}

# size, the bars expected (left right top bottom), the 4:3 size, its offset
cases=(
  "1280x720 160 160 0 0 960x720 160 0"
  "1024x1024 0 0 128 128 1024x768 0 128"
)
# Scene 1 at 3 s: the terrain, the title banner and the whole film look;
# scene 8 at 2 s: the paradise's terrain under its sky.
for scene_time in "1 3" "8 2"; do
  set -- $scene_time
  scene=$1 time=$2
  for c in "${cases[@]}"; do
    set -- $c
    size=$1 bars="$2 $3 $4 $5" plain=$6 x=$7 y=$8
    shot "$size" "$scene" "$time" "$work/wide.png"
    read -r w h l r t b <<<"$("$probe" bars "$work/wide.png")"
    [ "$w x$h" = "${size%x*} x${size#*x}" ] || fail "scene $scene at $size: screenshot is $w x $h"
    [ "$l $r $t $b" = "$bars" ] || fail "scene $scene at $size: black bands $l $r $t $b, want $bars"
    shot "$plain" "$scene" "$time" "$work/plain.png"
    read -r mean most <<<"$("$probe" diff "$work/wide.png" "$work/plain.png" "$x" "$y")"
    awk -v m="$mean" 'BEGIN { exit !(m < 0.5) }' \
      || fail "scene $scene at $size: the picture differs from a $plain run by $mean on average"
    echo "scene $scene at $size: bars $l $r $t $b, picture within $mean (max $most) of $plain"
  done
done
echo "picture shape: all checks passed"
