#!/usr/bin/env bash
# Shows that two builds of mirelune draw the same pictures. Both binaries play
# the show headless at a fixed 30 frames/s, side by side, and take a
# screenshot 1 s and 5 s into every scene and in its last second (33 in all);
# each pair of PNG files must be identical byte for byte.
#
#   scripts/compare_pictures.sh [--data DIR] [--size WxH] [--scenes LIST]
#                               [--out DIR] [--keep-all] [--timeout S] OLD NEW
#
#   --data DIR     data tree both runs play from (default build/data)
#   --size WxH     screen size (default 800x600)
#   --scenes LIST  only these scenes (for example 1,6,11 or 2-4), each played
#                  alone with --scene N: quicker, but a scene that opens with
#                  the previous one's last picture shows it as drawn on its own
#   --out DIR      keep the runs' logs and pictures in DIR (default: a temporary
#                  folder, deleted when everything matched)
#   --keep-all     keep identical pictures too (only differing pairs are kept
#                  otherwise)
#   --timeout S    end a run that takes longer than S seconds (default 3600)
#   --also LIST    more pictures, as SCENE:TIME pairs in scene time (for
#                  example 1:32.5,10:15): a scene's busiest moments
#   --report       compare only: print each pair's largest and mean
#                  difference and exit 0 when every picture was taken (for
#                  builds that are meant to differ by a little, like the
#                  desktop build against the one on OpenGL ES)
#
# OLD_ARGS and NEW_ARGS, when set, are extra program arguments for that side
# only (split at spaces), e.g. NEW_ARGS="--design off".
#
# Prints one line per picture (same / DIFFERENT / missing) and a summary;
# exits 0 only when every run exited 0 and all pairs are identical (with
# --report: all pictures were taken), 1 otherwise, 2 on a bad command line.
set -uo pipefail

# Every scene's clock: where it starts and where it ends, in the scene time
# that --screenshot S:T counts (the duration and clockStart columns of
# kScenes in src/scenes/Storyboard.cpp). A scene is on screen from its start
# to its end; scene 3 runs its clock from 200 s, scene 8 from 0.2 s.
SCENE_START=(0 0 0 200 0 0 0 0 0.2 0 0 0)     # index = scene number, 1..11
SCENE_END=(0 49 33 214 21 21 8 24 26.2 8 40 102)
SCENE_COUNT=11

repo=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
die() { echo "compare_pictures: $*" >&2; exit 2; }

data="$repo/build/data"
size=800x600
scenes=""
out=""
keep_all=0
run_timeout=3600
also=""
report=0
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --data) [ $# -ge 2 ] || usage; data=$2; shift 2 ;;
    --size) [ $# -ge 2 ] || usage; size=$2; shift 2 ;;
    --scenes) [ $# -ge 2 ] || usage; scenes=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --keep-all) keep_all=1; shift ;;
    --timeout) [ $# -ge 2 ] || usage; run_timeout=$2; shift 2 ;;
    --also) [ $# -ge 2 ] || usage; also=$2; shift 2 ;;
    --report) report=1; shift ;;
    -h|--help) usage ;;
    --) shift; positional+=("$@"); break ;;
    -*) die "unknown option '$1' (try --help)" ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || usage
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
old_bin=$(absolute "${positional[0]}")
new_bin=$(absolute "${positional[1]}")
data=$(absolute "$data")
[ -x "$old_bin" ] || die "OLD '$old_bin' is not an executable"
[ -x "$new_bin" ] || die "NEW '$new_bin' is not an executable"
[ -d "$data" ] || die "data folder '$data' does not exist"
[[ "$size" =~ ^[0-9]+x[0-9]+$ ]] || die "--size takes WIDTHxHEIGHT, not '$size'"
[[ "$run_timeout" =~ ^[0-9]+$ ]] || die "--timeout takes whole seconds, not '$run_timeout'"
read -ra old_args <<<"${OLD_ARGS:-}"
read -ra new_args <<<"${NEW_ARGS:-}"

# The scenes to compare: all of them, or the list (numbers and ranges).
chosen=()
if [ -z "$scenes" ]; then
  mapfile -t chosen < <(seq 1 $SCENE_COUNT)
else
  IFS=, read -ra items <<<"$scenes"
  for item in "${items[@]}"; do
    if [[ "$item" =~ ^([0-9]+)-([0-9]+)$ ]]; then
      mapfile -t range < <(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
    elif [[ "$item" =~ ^[0-9]+$ ]]; then
      range=("$item")
    else
      die "--scenes takes numbers and ranges like 1,6,11 or 2-4, not '$scenes'"
    fi
    for n in "${range[@]}"; do
      n=$((10#$n))
      if [ "$n" -lt 1 ] || [ "$n" -gt $SCENE_COUNT ]; then die "there is no scene $n"; fi
      chosen+=("$n")
    done
  done
  [ ${#chosen[@]} -gt 0 ] || die "--scenes names no scene"
  mapfile -t chosen < <(printf '%s\n' "${chosen[@]}" | sort -nu)
fi

if [ -n "$out" ]; then
  mkdir -p "$out" || die "cannot make '$out'"
  out=$(cd "$out" && pwd)
  temporary=0
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/compare_pictures.XXXXXX") || die "cannot make a temporary folder"
  temporary=1
fi
mkdir -p "$out/old" "$out/new"
rm -f "$out"/old/*.png "$out"/new/*.png "$out"/*.log "$out"/*.status

# More pictures: "SCENE:TIME" pairs.
also_items=()
if [ -n "$also" ]; then
  IFS=, read -ra also_items <<<"$also"
  for item in "${also_items[@]}"; do
    [[ "$item" =~ ^[0-9]+:[0-9]+(\.[0-9]+)?$ ]] || die "--also takes SCENE:TIME pairs like 1:32.5, not '$item'"
  done
fi

# The pictures of scene N: "LABEL TIME" lines, 1 s and 5 s after the scene's
# clock starts and 1 s before it ends, then the --also ones.
shots_of() {
  awk -v s="${SCENE_START[$1]}" -v e="${SCENE_END[$1]}" \
    'BEGIN { printf "1s %g\n5s %g\nlast %g\n", s + 1, s + 5, e - 1 }'
  local item
  for item in "${also_items[@]}"; do
    [ "$((10#${item%%:*}))" = "$1" ] && echo "at${item#*:} ${item#*:}"
  done
}
picture_name() { printf 'scene%02d_%s.png' "$1" "$2"; }

# The --screenshot arguments for scenes "$@", writing into folder DIR.
screenshot_args() {  # DIR SCENE...
  local dir=$1 n label time
  shift
  for n in "$@"; do
    while read -r label time; do
      printf '%s\n' --screenshot "$n:$time:$dir/$(picture_name "$n" "$label")"
    done < <(shots_of "$n")
  done
}

export SDL_AUDIODRIVER=dummy

# One side's runs, one after another: the whole show, or each chosen scene
# alone. Writes SIDE.log and one "WHAT STATUS" line per run to SIDE.status.
run_side() {  # SIDE BIN EXTRA-ARGS...
  local side=$1 bin=$2 status n
  shift 2
  local common=(--headless --fixed-fps 30 --size "$size" --data "$data")
  local shots=()
  : >"$out/$side.status"
  if [ -z "$scenes" ]; then
    mapfile -t shots < <(screenshot_args "$out/$side" "${chosen[@]}")
    echo "== $side: whole show: $bin ${common[*]} $* (${#shots[@]} arguments for the screenshots)" >>"$out/$side.log"
    timeout --foreground "$run_timeout" "$bin" "${common[@]}" "$@" "${shots[@]}" >>"$out/$side.log" 2>&1
    status=$?
    echo "show $status" >>"$out/$side.status"
  else
    for n in "${chosen[@]}"; do
      mapfile -t shots < <(screenshot_args "$out/$side" "$n")
      echo "== $side: scene $n: $bin ${common[*]} --scene $n $*" >>"$out/$side.log"
      timeout --foreground "$run_timeout" "$bin" "${common[@]}" --scene "$n" "$@" "${shots[@]}" \
        >>"$out/$side.log" 2>&1
      status=$?
      echo "scene$n $status" >>"$out/$side.status"
    done
  fi
}

pids=()
# Ctrl-C or a TERM: both sides end, the program through its own teardown
# when it does so within 5 s, killed otherwise (it may be loading).
# shellcheck disable=SC2317  # called by the trap
stop_runs() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  for _ in $(seq 1 50); do
    pgrep -g "$(IFS=,; echo "${pids[*]}")" >/dev/null || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL -- "-$pid" 2>/dev/null; done
  echo "compare_pictures: stopped; outputs in $out" >&2
  exit 1
}
trap stop_runs INT TERM

if [ -z "$scenes" ]; then what="the whole show"; else what="scene(s) ${chosen[*]} alone"; fi
echo "comparing $what at $size, 30 frames/s, data $data"
echo "  OLD: $old_bin ${old_args[*]}"
echo "  NEW: $new_bin ${new_args[*]}"
echo "  outputs: $out"
started=$(date +%s)
set -m  # each side in a process group of its own, so that it can be stopped whole
run_side old "$old_bin" "${old_args[@]}" &
pids+=($!)
run_side new "$new_bin" "${new_args[@]}" &
pids+=($!)
set +m
wait "${pids[@]}"
pids=()
trap - INT TERM
seconds=$(( $(date +%s) - started ))

# How many pixels of two PNG files (8-bit RGB or RGBA, not interlaced)
# differ, and by how much at most; python3 with its standard modules only.
pixel_difference() {  # A B
  command -v python3 >/dev/null || return 0
  python3 - "$1" "$2" <<'EOF' 2>/dev/null
import struct, sys, zlib

def load(path):
    with open(path, "rb") as f:
        blob = f.read()
    pos, idat, head = 8, [], None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows

wa, ha, bppa, ra = load(sys.argv[1])
wb, hb, bppb, rb = load(sys.argv[2])
if (wa, ha) != (wb, hb):
    print(f"{wa}x{ha} against {wb}x{hb}")
    sys.exit()
pixels, worst, total = 0, 0, 0
for la, lb in zip(ra, rb):
    if la == lb:
        continue
    for x in range(wa):
        pa = la[x * bppa:x * bppa + 3]
        pb = lb[x * bppb:x * bppb + 3]
        if pa != pb:
            pixels += 1
            levels = [abs(p - q) for p, q in zip(pa, pb)]
            worst = max(worst, max(levels))
            total += sum(levels)
print(f"{pixels} of {wa * ha} pixels differ, by up to {worst} levels, "
      f"by {total / (3 * wa * ha):.4f} on average")
EOF
}

ok=1
for side in old new; do
  while read -r run status; do
    if [ "$status" != 0 ]; then
      ok=0
      case "$status" in
        124) reason="ended after the --timeout of $run_timeout s" ;;
        7) reason="a screenshot was never taken" ;;
        *) reason="exit $status" ;;
      esac
      echo "${side^^} run '$run' FAILED: $reason (log: $out/$side.log)"
    fi
  done <"$out/$side.status"
done

same=0 total=0
for n in "${chosen[@]}"; do
  while read -r label time; do
    total=$((total + 1))
    name=$(picture_name "$n" "$label")
    a="$out/old/$name" b="$out/new/$name"
    case "$label" in
      last) when="1 s before the end" ;;
      at*) when="chosen" ;;
      *) when="${label%s} s in" ;;
    esac
    line=$(printf 'scene %2d at %5s s  %-20s' "$n" "$time" "($when)")
    if [ ! -s "$a" ] || [ ! -s "$b" ]; then
      missing=()
      [ -s "$a" ] || missing+=(OLD)
      [ -s "$b" ] || missing+=(NEW)
      echo "$line  missing from ${missing[*]}"
      ok=0
    elif cmp -s "$a" "$b"; then
      echo "$line  same"
      same=$((same + 1))
      [ "$keep_all" -eq 1 ] || rm -f "$a" "$b"
    else
      detail=$(pixel_difference "$a" "$b")
      if [ "$report" -eq 1 ]; then
        echo "$line  ${detail:-different}"
      else
        echo "$line  DIFFERENT${detail:+: $detail}"
        ok=0
      fi
    fi
  done < <(shots_of "$n")
done

if [ "$ok" -eq 1 ] && [ "$report" -eq 1 ]; then
  echo "compare_pictures: all $total pictures taken, $same identical ($what, $seconds s); outputs in $out"
  exit 0
fi
if [ "$ok" -eq 1 ]; then
  echo "compare_pictures: all $total pictures identical ($what, $seconds s)"
  [ "$temporary" -eq 1 ] && rm -rf "$out"
  exit 0
fi
echo "compare_pictures: FAILED: $same of $total pictures identical ($what, $seconds s); outputs in $out"
exit 1
