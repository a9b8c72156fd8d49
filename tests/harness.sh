# Sourced by the test scripts that start programs of their own (an X server,
# a compositor, the program under test): a private work folder, and every
# process added to `pids` ended with the script, however it ends. A test
# whose tools are missing exits 77, which CTest counts as skipped.

skip() {
  echo "skipped: $*"
  exit 77
}

require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts an X server of the test's own with a screen of the given size and
# any further Xvfb arguments, and points DISPLAY at it. Xvfb picks a free
# display number itself and writes it once it accepts clients, so that tests
# may run side by side. False when it did not start (its log is in
# $work/xvfb.log).
start_xvfb() {
  local size=$1 xvfb number _
  shift
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  number=$(head -n 1 "$work/display" 2>/dev/null)
  [ -n "$number" ] || return 1
  export DISPLAY=:$number
  export XDG_RUNTIME_DIR=$work
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}
