#!/usr/bin/env bash
# The launcher in a real window on an X display (started here with Xvfb),
# driven with the mouse, the program playing from the data container like a
# user's copy: started in the data folder with no options.
#  - No display: exit code 3 and a message, at once.
#  - Exit, or closing the launcher: exit code 0, no show window, nothing
#    unpacked.
#  - 1024x768 and fullscreen off, then Launch: the show opens a 1024 x 768
#    window, and once the first scene runs no unpacked file is left.
#  - Launch with the defaults (--windowed, as the display here cannot switch
#    modes): an 800 x 600 window.
# With LAUNCHER_SHOT=FILE a picture of the screen with the launcher is kept.
set -u
bin=$(readlink -f "$1")
closer=$(readlink -f "$2")
data=$(readlink -f "$3")
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || {
  echo "Xvfb or xdotool missing: skipped"; exit 77; }

if [ -z "${LAUNCHER_UNDER_XVFB:-}" ]; then
  export LAUNCHER_UNDER_XVFB=1
  exec bash "$(dirname "$0")/on_xvfb.sh" 1280x1024x24 bash "$0" "$@"
fi

export SDL_AUDIODRIVER=dummy
log=""
fail() {
  echo "FAIL: $*"
  [ -s "$log" ] && { echo "the program said:"; cat "$log"; }
  exit 1
}
[ -f "$data/mirel.mrv" ] || fail "no container in $data"

work=$(mktemp -d)
log="$work/program.log"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Every run unpacks into a private folder under TMPDIR: watch that one.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
listing() { (cd "$data" && ls -A); }
before=$(listing)

wait_window() {  # name -> window id, or fails
  local name="$1" w="" i
  for i in $(seq 1 600); do
    w=$(xdotool search --name "^$name\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

geometry() {  # window -> "X Y WIDTH HEIGHT"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Presses the left button at skin position (x, y) of the launcher.
click_skin() {
  local gx=$((LX + $1)) gy=$((LY + $2))
  xdotool mousemove --sync "$gx" "$gy"
  sleep 0.3
  xdotool click 1
  sleep 0.3
}

start() {  # arguments for the program; sets pid, LX, LY
  (cd "$data" && exec "$bin" "$@") 2>>"$log" &
  pid=$!
  launcher=$(wait_window Mirelune) || {
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the program ended with exit code $? before its launcher window appeared"; }
    fail "no launcher window appeared"; }
  sleep 0.5
  read -r LX LY LW LH < <(geometry "$launcher")
  [ "$LW" -eq 512 ] && [ "$LH" -eq 512 ] || fail "launcher is ${LW}x${LH}, not 512x512"
}

finish() {  # waits for the program; echoes its exit code
  local i
  for i in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; pid=""; fail "the program did not end"; fi
  wait "$pid"
  local rc=$?
  pid=""
  return $rc
}

# Plays until the first scene runs (its screenshot is written), checks the
# show window's size and the clean-up, then closes the window.
check_show() {  # width height screenshot
  local demo i
  demo=$(wait_window Demo) || fail "no show window after Launch"
  for i in $(seq 1 1800); do
    [ -s "$3" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the show ended before its first scene"
    sleep 0.1
  done
  [ -s "$3" ] || fail "the first scene never ran"
  read -r _ _ w h < <(geometry "$demo")
  [ "$w" -eq "$1" ] && [ "$h" -eq "$2" ] || fail "show window is ${w}x${h}, not ${1}x${2}"
  size=$(od -An -tu1 -j16 -N8 "$3" | tr -s ' ')
  want=$(printf ' 0 0 %d %d 0 0 %d %d' $(($1 / 256)) $(($1 % 256)) $(($2 / 256)) $(($2 % 256)))
  [ "$size" = "$want" ] || fail "screenshot is not ${1}x${2} (IHDR: $size)"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "unpacked files left after loading: $(ls -A "$TMPDIR")"
  [ "$(listing)" = "$before" ] || fail "the data folder changed"
  "$closer" "$demo"
}

# Skin positions inside the label boxes.
RES_1024="300 135"; FULLSCREEN="300 320"; LAUNCH="80 437"; EXIT="320 437"

# 0. No display at all: the program says so and ends (exit code 3) instead
# of waiting for clicks on a window no one can see.
out=$(cd "$data" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 60 "$bin" 2>&1)
rc=$?
[ $rc -eq 3 ] || fail "without a display the exit code is $rc, not 3: $out"
grep -q "no display to open a window on" <<<"$out" || fail "without a display it said: $out"
[ -z "$(ls -A "$TMPDIR")" ] || fail "the run without a display unpacked something"

# 1. Exit.
start
if [ -n "${LAUNCHER_SHOT:-}" ]; then
  xdotool mousemove --sync $((LX + 300)) $((LY + 155)); sleep 0.5
  import -window root "$LAUNCHER_SHOT" 2>/dev/null || echo "no picture taken"
fi
click_skin $EXIT
finish; rc=$?
[ $rc -eq 0 ] || fail "Exit gave exit code $rc"
[ -z "$(xdotool search --name '^Demo$' 2>/dev/null)" ] || fail "a show window opened after Exit"
[ -z "$(ls -A "$TMPDIR")" ] || fail "Exit unpacked something"
[ "$(listing)" = "$before" ] || fail "the data folder changed after Exit"

# 2. Closing the launcher acts like Exit.
start
"$closer" "$launcher"
finish; rc=$?
[ $rc -eq 0 ] || fail "closing the launcher gave exit code $rc"
[ -z "$(ls -A "$TMPDIR")" ] || fail "closing the launcher unpacked something"

# 3. 1024x768, fullscreen off, Launch.
start --screenshot "1:0:$work/chosen.png"
click_skin $RES_1024
click_skin $FULLSCREEN
click_skin $LAUNCH
check_show 1024 768 "$work/chosen.png"
finish; rc=$?
[ $rc -eq 0 ] || fail "the show ended with exit code $rc"
[ -z "$(ls -A "$TMPDIR")" ] || fail "unpacked files left at exit"

# 4. Launch with the defaults.
start --windowed --screenshot "1:0:$work/defaults.png"
click_skin $LAUNCH
check_show 800 600 "$work/defaults.png"
finish; rc=$?
[ $rc -eq 0 ] || fail "the show ended with exit code $rc"
echo "launcher: all checks passed"
