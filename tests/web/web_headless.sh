#!/usr/bin/env bash
# The browser build draws what the desktop program over the same GL 1.x
# layer draws, and its music keeps time with the scenes. Builds mirelune.js +
# mirelune.wasm with emscripten into BUILD_DIR/web-build, assembles the site
# with the web data pack made by this build, and in headless Chromium
# (SwiftShader's WebGL 2):
#  - plays scenes 1, 6 and 9, each on a page of its own, at a fixed 30
#    frames/s with pictures along them, and compares them with mirelune-gles's
#    own, played headless from the same container: each pair may differ by
#    less than MAX_MEAN levels on average;
#  - plays scene 6 on the wall clock with sound, and holds the music's place
#    on Web Audio's clock against the scene's time at every frame: within
#    MAX_DRIFT seconds (the page's figures are printed); Escape pressed at
#    7 s ends the scene there and the program with exit code 0.
#
#   web_headless.sh SOURCE_DIR BUILD_DIR MIRELUNE_GLES PNG_PROBE [MAX_MEAN [MAX_DRIFT]]
set -u
source_dir="$1"
build_dir="$2"
gles="$3"
probe="$4"
max_mean="${5:-1.0}"
max_drift="${6:-0.075}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The pack is left out of the default build.
cmake --build "$build_dir" --target web_pack >"$work/pack.log" 2>&1 \
  || { tail -20 "$work/pack.log"; echo "FAIL: the web data pack"; exit 1; }
web_dir="$build_dir/web-build"
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript optimizer needs it
emcmake cmake -S "$source_dir" -B "$web_dir" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; echo "FAIL: emcmake"; exit 1; }
cmake --build "$web_dir" -j"$(nproc)" >"$work/build.log" 2>&1 \
  || { tail -40 "$work/build.log"; echo "FAIL: web build"; exit 1; }

site="$work/site"
mkdir -p "$site/res"
cp "$source_dir/web/index.html" "$source_dir/web/main.js" "$web_dir/mirelune.js" "$web_dir/mirelune.wasm" "$site/"
ln -s "$build_dir/web/mirelune.pack.gz" "$site/mirelune.pack.gz"
cp "$build_dir/web/mirelune.pack.json" "$site/"
for name in skin.bmp bup.bmp bdown.bmp cup.bmp cdown.bmp; do
  cp "$build_dir/data/res/$name" "$site/res/"
done

# Scene: pictures at these scene times (the busiest moment among them).
declare -A shots=([1]="5 32.5" [6]="1 6.1" [9]="0.7 5")
pids=()
for scene in 1 6 9; do
  query="headless&fixed-fps=30&scene=$scene&size=640x480"
  native=()
  for t in ${shots[$scene]}; do
    query+="&screenshot=$scene:$t:web-$scene-$t.png"
    native+=(--screenshot "$scene:$t:$work/gles-$scene-$t.png")
  done
  python3 "$source_dir/tests/web/run_page.py" "$site" "$work/web-$scene" "$query" 1500 \
    >"$work/page-$scene.log" 2>&1 &
  pids+=($!)
  # From the container, as the page plays, not from an unpacked data tree.
  (cd "$build_dir/data" && exec "$gles" --headless --fixed-fps 30 --scene "$scene" --size 640x480 "${native[@]}") \
    >"$work/gles-$scene.log" 2>&1 &
  pids+=($!)
done
# The music: scene 6 as a listener hears it, with --bench's figures, ended
# by Escape at 7 s (the scene lasts 8).
python3 "$source_dir/tests/web/run_page.py" "$site" "$work/web-music" "scene=6&size=640x480&bench&escape=6:7" 1500 \
  >"$work/page-music.log" 2>&1 &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || fail "a run failed (exit $?)"; done

for scene in 1 6 9; do
  grep -E "^run_page" "$work/page-$scene.log"
  for t in ${shots[$scene]}; do
    a="$work/gles-$scene-$t.png" b="$work/web-$scene/web-$scene-$t.png"
    if [ ! -s "$a" ] || [ ! -s "$b" ]; then
      fail "scene $scene at $t s: a picture is missing"
      continue
    fi
    read -r mean most <<<"$("$probe" diff "$a" "$b" 0 0)"
    if awk -v m="$mean" -v limit="$max_mean" 'BEGIN { exit !(m < limit) }'; then
      echo "scene $scene at $t s: mean difference $mean levels, largest $most"
    else
      fail "scene $scene at $t s: mean difference $mean levels (largest $most)"
    fi
  done
done

grep -E "^(timing|music|run_page|load:|fill:|  +6 )" "$work/page-music.log"
python3 - "$work/page-music.log" "$max_drift" <<'PY' || fail "the music does not keep time with the scene, or Escape did not end it"
import json, sys
music = timing = None
for line in open(sys.argv[1]):
    if line.startswith('music '):
        music = json.loads(line[6:])
    if line.startswith('timing '):
        timing = json.loads(line[7:])
limit = float(sys.argv[2])
if not timing or timing.get('escapeToEndMs') is None:
    sys.exit('no Escape was pressed')
if not timing['sceneEnds'].get('6', 99) < 7.5:
    sys.exit(f"scene 6 played on to {timing['sceneEnds'].get('6')} s after Escape at 7 s")
print(f"Escape at 7 s ended scene 6 at {timing['sceneEnds']['6']:.2f} s and the program "
      f"{timing['escapeToEndMs'] / 1000:.1f} s later (exit code 0)")
if not music:
    sys.exit('no music figures from the page')
if music['context'] != 'running':
    sys.exit('the audio context is ' + music['context'])
if music['scene'] != 6 or music['samples'] < 30:
    sys.exit(f"music measured in scene {music['scene']} over {music['samples']} frames")
worst = max(abs(music['smallestDrift']), abs(music['largestDrift']))
if worst > limit:
    sys.exit(f'the music is {worst:.3f} s off the scene clock (at most {limit})')
print(f"music against the scene clock: median {music['medianDrift'] * 1000:.1f} ms, "
      f"from {music['smallestDrift'] * 1000:.1f} to {music['largestDrift'] * 1000:.1f} ms over {music['samples']} frames")
PY
if [ "$failed" -ne 0 ]; then
  for log in "$work"/page-*.log "$work"/gles-*.log; do echo "== $log"; tail -30 "$log"; done
fi
exit $failed
