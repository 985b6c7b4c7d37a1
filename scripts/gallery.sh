#!/usr/bin/env bash
# Renders the show's gallery into docs/: one picture of every scene, taken
# from one deterministic headless run of the whole show (30 frames a second,
# 480 x 360 drawn supersampled twice, design on), as small JPEGs in
# docs/gallery/, and docs/gallery.md with each picture and its caption line.
# The pictures are made here and nowhere else: the same commit gives the same
# files.
#
#   scripts/gallery.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -x "$build/mirelune" ] && [ -d "$build/data" ] || bash scripts/build.sh

# Scene number, source file, and the scene time of its picture; the caption
# line is the scene's first caption, read from its caption table, or the
# words given here for the two scenes that show text of another kind.
scenes=(
  "1 SceneForestRun 6"
  "2 SceneRemembrance 3"
  "3 SceneTitle 205"
  "4 SceneMatrixCredits 10"
  "5 SceneGrotto 6"
  "6 SceneTears 4"
  "7 SceneSlowDeath 9"
  "8 SceneParadise 5"
  "9 SceneBlueSky 4"
  "10 SceneReunion 18"
  "11 SceneEndCredits 40"
)
declare -A own=(
  [4]="(no caption: the credits, spelled out by falling letters)"
  [11]="(no caption: the end credits roll beside the glowing panel)"
)

out=docs/gallery
mkdir -p "$out"
shots=()
for entry in "${scenes[@]}"; do
  read -r n file t <<<"$entry"
  shots+=(--screenshot "$n:$t:$PWD/$out/scene$(printf %02d "$n").jpg")
done
export SDL_AUDIODRIVER=dummy
"$build/mirelune" --headless --fixed-fps 30 --size 480x360 --supersample 2 --data "$build/data" \
  "${shots[@]}" >/dev/null

page=docs/gallery.md
{
  echo "# The show in pictures"
  echo
  echo "One picture of every scene, made by \`scripts/gallery.sh\` from a headless run at a fixed"
  echo "30 frames a second (480 x 360, supersampled twice). The line under each is the scene's"
  echo "first caption."
  for entry in "${scenes[@]}"; do
    read -r n file t <<<"$entry"
    caption=${own[$n]:-}
    if [ -z "$caption" ]; then
      caption=$(grep -m1 -oE 'CaptionStyle::[A-Za-z]+, [0-9.f]+, [0-9.f]+, [0-9.f-]+, "[^"]*"' \
                  "src/scenes/$file.cpp" | sed 's/.*"\(.*\)"$/\1/')
      caption="\"$caption\""
    fi
    echo
    echo "## Scene $n, at $t s"
    echo
    echo "![Scene $n](gallery/scene$(printf %02d "$n").jpg)"
    echo
    echo "$caption"
  done
} >"$page"
echo "gallery: $(ls "$out" | wc -l) pictures in $out, page $page"
