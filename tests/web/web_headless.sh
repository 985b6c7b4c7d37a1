#!/usr/bin/env bash
# The browser build draws what the desktop program over the same GL 1.x
# layer draws. Builds mirelune.js + mirelune.wasm with emscripten into
# BUILD_DIR/web-build, assembles the site with the web data pack made by
# this build, plays scene 6 in headless Chromium (SwiftShader's WebGL 2) at
# a fixed 30 frames/s with pictures at 1 and 2 s, and compares them with
# mirelune-gles's own, played headless from the same container: each pair
# may differ by less than MAX_MEAN levels on average.
#
#   web_headless.sh SOURCE_DIR BUILD_DIR MIRELUNE_GLES PNG_PROBE [MAX_MEAN]
set -u
source_dir="$1"
build_dir="$2"
gles="$3"
probe="$4"
max_mean="${5:-1.0}"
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
ln -s "$build_dir/web/mirelune.pack" "$site/mirelune.pack"
for name in skin.bmp bup.bmp bdown.bmp cup.bmp cdown.bmp; do
  cp "$build_dir/data/res/$name" "$site/res/"
done

times=(1 2)
query="headless&fixed-fps=30&scene=6&size=640x480"
native=()
for t in "${times[@]}"; do
  query+="&screenshot=6:$t:web-$t.png"
  native+=(--screenshot "6:$t:$work/gles-$t.png")
done
python3 "$source_dir/tests/web/run_page.py" "$site" "$work/web" "$query" 1500 >"$work/page.log" 2>&1 \
  || fail "the page's run: $(tail -1 "$work/page.log")"
grep -E "^(timing|run_page)" "$work/page.log"
# From the container, as the page plays, not from an unpacked data tree.
(cd "$build_dir/data" && "$gles" --headless --fixed-fps 30 --scene 6 --size 640x480 "${native[@]}") \
  >"$work/gles.log" 2>&1 || fail "mirelune-gles: exit $?"

for t in "${times[@]}"; do
  a="$work/gles-$t.png" b="$work/web/web-$t.png"
  if [ ! -s "$a" ] || [ ! -s "$b" ]; then
    fail "scene 6 at $t s: a picture is missing"
    continue
  fi
  read -r mean most <<<"$("$probe" diff "$a" "$b" 0 0)"
  if awk -v m="$mean" -v limit="$max_mean" 'BEGIN { exit !(m < limit) }'; then
    echo "scene 6 at $t s: mean difference $mean levels, largest $most"
  else
    fail "scene 6 at $t s: mean difference $mean levels (largest $most)"
  fi
done
[ "$failed" -eq 0 ] || cat "$work/page.log"
exit $failed
