# Sourced by the tests and scripts that show a program in an X server of their
# own: brings in harness.sh (the work folder, `pids` ended with the script),
# then
#
#   start_xvfb SIZE [XVFB-ARG...]   an Xvfb with one screen of SIZE (e.g.
#                                   1280x1024) at 24 bits, DISPLAY pointed at it
#   start_wm                        the openbox window manager on it
#   find_window TITLE               the id of a visible window titled TITLE,
#                                   once one is there (at most 20 s)
#
# The first two return false when their server did not come up. They leave
# their logs, xvfb.log and openbox.log, in $x_logs, which a script that keeps
# them sets before sourcing this; by default they go with the work folder.
# Nothing here knows which program is shown.

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

x_logs=${x_logs:-$work}

# Xvfb picks a free display number itself and writes it once it accepts
# clients, so that tests may run side by side.
start_xvfb() {
  local size=$1 xvfb number _
  shift
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>"$work/display" >"$x_logs/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  number=$(head -n 1 "$work/display")
  [ -n "$number" ] || return 1
  export DISPLAY=:$number
  export XDG_RUNTIME_DIR=$work
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# openbox runs its --startup command once it manages windows. Before, once
# it has taken the screen (_NET_SUPPORTING_WM_CHECK), it loads its theme
# and fonts, and a window mapped meanwhile may never be managed: it stays
# unmapped. That took up to 0.8 s, against 0.05 s, where fontconfig's caches
# of the X fonts were out of date (as a fresh install of the test packages
# leaves them on Debian 13) and a dozen openboxes started side by side.
wm_up() {
  [ -e "$work/wm-running" ]
}

# Now and then openbox cannot open a fresh display that answers everyone
# else; it is started again then.
start_wm() {
  local wm _
  for _ in 1 2 3; do
    rm -f "$work/wm-running"
    openbox --sm-disable --startup "touch '$work/wm-running'" >"$x_logs/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 600); do
      wm_up && break
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.05
    done
    wm_up && break
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  done
  wm_up || return 1
  pids+=("$wm")
  # The first key openbox is sent tells it the keyboard map has changed (the
  # server's core keyboard takes on the keymap of the device the key came
  # from), and it takes up its key bindings anew: a key of its own that came
  # meanwhile went to the window instead (Alt+F4, 1 run in 6 on Debian 13).
  # A key nobody acts on goes first, while the pause below lets openbox
  # finish with it.
  if command -v xdotool >/dev/null; then xdotool key shift 2>/dev/null || true; fi
  # The manager leaves windows that appear while it is still starting up
  # without the focus; give it a moment to finish.
  sleep 0.5
}

# One search at a time, again and again: a search walks the window tree, and
# a window that goes away during the walk (Wine makes and drops a few while
# it starts) ends that search with an X error, which `xdotool search --sync`
# does not survive.
find_window() {
  local found _
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
