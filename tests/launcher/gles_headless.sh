#!/usr/bin/env bash
# The show through the GL 1.x layer on OpenGL ES 3 draws what the desktop
# GL build draws. Scene 9 (its echo pass runs an ARB fragment program, its
# film look reads the frame back) is played headless at a fixed 30 frames/s
# by both programs, with pictures at 1, 4 and 7 s; each pair may differ by
# less than one level on average (the layer's arithmetic rounds a little
# differently in places: a few pixels on edges can go the other way). The
# layer's program must also say that it draws on OpenGL ES.
set -u
gles="$1"
desktop="$2"
probe="$3"
data="$4"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

times=(1 4 7)
for side in gles desktop; do
  bin=$gles
  [ "$side" = desktop ] && bin=$desktop
  shots=()
  for t in "${times[@]}"; do shots+=(--screenshot "9:$t:$work/$side-$t.png"); done
  "$bin" --headless --fixed-fps 30 --size 400x300 --data "$data" --scene 9 "${shots[@]}" \
    >"$work/$side.log" 2>&1 || { fail "$side run: exit $?"; cat "$work/$side.log"; }
done

for t in "${times[@]}"; do
  a="$work/desktop-$t.png" b="$work/gles-$t.png"
  if [ ! -s "$a" ] || [ ! -s "$b" ]; then
    fail "scene 9 at $t s: a picture is missing"
    continue
  fi
  read -r mean most <<<"$("$probe" diff "$a" "$b" 0 0)"
  if awk -v m="$mean" 'BEGIN { exit !(m < 1.0) }'; then
    echo "scene 9 at $t s: mean difference $mean levels, largest $most"
  else
    fail "scene 9 at $t s: mean difference $mean levels (largest $most)"
  fi
done

# What the program draws with, as its benchmark report names it.
"$gles" --headless --bench --size 320x240 --data "$data" --scene 6 >"$work/bench.log" 2>&1 \
  || { fail "bench run: exit $?"; cat "$work/bench.log"; }
if grep -q "^GL: .*GL 1.x layer on OpenGL ES 3" "$work/bench.log"; then
  grep "^GL: " "$work/bench.log"
else
  fail "the layer's program does not draw on OpenGL ES: $(grep '^GL: ' "$work/bench.log")"
fi
exit $failed
