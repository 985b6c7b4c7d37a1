#!/usr/bin/env bash
# Builds the browser version of mirelune and serves it:
#
#   scripts/web.sh [--no-serve] [--port N]
#
# Installs the web tool set (scripts/setup.sh web), makes the web data pack
# with the desktop build in build/ (or $MIRELUNE_BUILD_DIR; target web_pack),
# builds mirelune.js + mirelune.wasm with emscripten into build-web/ (or
# $MIRELUNE_WEB_BUILD_DIR), assembles the static site in build-web/site/
# (the page, the program, the pack, the launcher's bitmaps) and serves it on
# 127.0.0.1 (port 8080 unless --port), printing the address. With
# --no-serve it stops after assembling the site.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
port=8080
while [ $# -gt 0 ]; do
  case $1 in
    --no-serve) serve=0 ;;
    --port) port=$2; shift ;;
    *) echo "web.sh: unknown option $1 (--no-serve, --port N)" >&2; exit 2 ;;
  esac
  shift
done

scripts/setup.sh web
NATIVE_DIR="${MIRELUNE_BUILD_DIR:-build}"
WEB_DIR="${MIRELUNE_WEB_BUILD_DIR:-build-web}"

# The pack is made on the host, with the desktop decoders.
cmake -S . -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE="${MIRELUNE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$NATIVE_DIR" -j"$(nproc)" --target web_pack

# emscripten's JavaScript optimizer finds its modules through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$WEB_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$WEB_DIR" -j"$(nproc)"

site="$WEB_DIR/site"
rm -rf "$site"
mkdir -p "$site/res"
cp web/index.html web/main.js "$WEB_DIR/mirelune.js" "$WEB_DIR/mirelune.wasm" "$site/"
# The gzipped pack and its manifest (what the page fetches), hard-linked
# where the file system allows it: the pack is large.
rm -f "$site/mirelune.pack"  # an older site's raw pack, no longer served
for name in mirelune.pack.gz mirelune.pack.json; do
  ln -f "$NATIVE_DIR/web/$name" "$site/$name" 2>/dev/null || cp "$NATIVE_DIR/web/$name" "$site/$name"
done
for name in skin.bmp bup.bmp bdown.bmp cup.bmp cdown.bmp; do
  cp "$NATIVE_DIR/data/res/$name" "$site/res/"
done
echo "web.sh: site in $site ($(du -sh "$site" | cut -f1))"

if [ "$serve" -eq 1 ]; then
  echo "web.sh: serving on http://127.0.0.1:$port/ (Ctrl-C ends)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
