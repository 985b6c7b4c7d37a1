#!/usr/bin/env bash
# Installs the Debian packages mirelune needs to build, test and play, and
# with the names of further tool sets, theirs too:
#
#   scripts/setup.sh [sanitize] [memcheck]
#
#   sanitize  clang and its runtime libraries and LLVM's tools: the sanitizer
#             build and the fuzz targets (scripts/sanitize/run.sh,
#             scripts/fuzz.sh ask for it)
#   memcheck  valgrind (scripts/sanitize/valgrind.sh asks for it)
#   web       emscripten and headless Chromium: the browser build and its
#             test (scripts/web.sh asks for it)
#
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libgles2  # ES for mirelune-gles
  libjpeg62-turbo-dev libfreetype-dev fonts-liberation2 libpng-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libgtest-dev
  xvfb xauth xdotool libx11-dev
  zlib1g-dev lintian man-db  # the generator's icons; the package test
)
for set_name in "$@"; do
  case $set_name in
    sanitize) PACKAGES+=(clang libclang-rt-14-dev llvm) ;;
    memcheck) PACKAGES+=(valgrind) ;;
    web) PACKAGES+=(emscripten binaryen nodejs chromium) ;;
    *) echo "setup: no tool set '$set_name' (sanitize, memcheck, web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
