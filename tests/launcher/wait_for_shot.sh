# Sourced by the end-to-end scripts. wait_for_shot PID FILE PROBE: waits
# until the run PID has written the screenshot FILE whole (PROBE can read it)
# or has ended, then ends the run; true when FILE can be read.
wait_for_shot() {
  local pid=$1 file=$2 probe=$3
  for _ in $(seq 1 1200); do
    [ -s "$file" ] && "$probe" bars "$file" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  "$probe" bars "$file" >/dev/null 2>&1
}
