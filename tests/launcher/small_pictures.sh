#!/usr/bin/env bash
# Pictures smaller than the show's 512 x 512 passes are whole. At 640 x 480
# and at 320 x 240 two frames must have no dark band along their top or
# right edge: scene 10 at 30 s, the first frame of a cut transition (the
# freeze-frame over the whole picture), and scene 2 at 0.2 s, its opening
# wipe from the end picture of scene 1 (so the run starts at the beginning
# and is ended once the picture is taken). A supersampled run at 320 x 240
# gives the same whole frame at the window's size.
set -u
bin="$1"
probe="$2"
data="$3"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
source "$(dirname "$0")/wait_for_shot.sh"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# check FILE SIZE WHAT: the picture is SIZE and has no dark band.
check() {
  local file=$1 size=$2 what=$3 w h l r t b top right
  read -r w h l r t b <<<"$("$probe" bars "$file")"
  [ "${w}x${h}" = "$size" ] || { fail "$what: the picture is ${w}x${h}, not $size"; return; }
  read -r top right <<<"$("$probe" dark "$file")"
  if [ "$top" -gt 1 ] || [ "$right" -gt 1 ]; then
    fail "$what at $size: $top dark rows at the top, $right dark columns at the right"
  else
    echo "$what at $size: whole (dark rows at the top $top, columns at the right $right)"
  fi
}

for size in 640x480 320x240; do
  "$bin" --headless --fixed-fps 30 --size "$size" --data "$data" --scene 10 \
    --screenshot "10:30:$work/cut-$size.png" >"$work/cut-$size.log" 2>&1 \
    || { fail "scene 10 at $size: exit $?"; cat "$work/cut-$size.log"; }
  check "$work/cut-$size.png" "$size" "cut transition (scene 10 at 30 s)"

  "$bin" --headless --fixed-fps 30 --size "$size" --data "$data" \
    --screenshot "2:0.2:$work/open-$size.png" >"$work/open-$size.log" 2>&1 &
  pid=$!
  wait_for_shot "$pid" "$work/open-$size.png" "$probe" || fail "no picture of scene 2 at $size"
  pid=
  [ -s "$work/open-$size.png" ] && check "$work/open-$size.png" "$size" "scene opening (scene 2 at 0.2 s)"
done

"$bin" --headless --fixed-fps 30 --size 320x240 --supersample 2 --data "$data" --scene 10 \
  --screenshot "10:30:$work/cut-2x.png" >"$work/cut-2x.log" 2>&1 \
  || { fail "scene 10 supersampled: exit $?"; cat "$work/cut-2x.log"; }
check "$work/cut-2x.png" 320x240 "cut transition, 2x supersampled"
exit $failed
