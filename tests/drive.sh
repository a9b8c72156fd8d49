# Sourced by the tests that drive a program's window in a real X server as
# a person at the keyboard and mouse would (x11/x11_test.sh, and
# wine/wine_test.sh for the Windows build): start it, click a control of its
# form, type, read a field through the clipboard, answer its dialog, wait
# for its end. The test defines `launch` (starts the program in the
# background with the given arguments) and its cases, case_<name>, and then
# calls run_case with the command line it was given:
#
#   TEST CASE PROGRAM FORM OUTDIR
#   TEST --list
#
# FORM is the window's form (uzorbelinge.ui): each control is clicked in the
# middle of where the form places it. --list prints the cases' names, of
# which CMake makes a test each. A case's screen is 1280x1024 unless
# screen[CASE] names another. Screenshots go to OUTDIR, their names starting
# with $shots.

here_drive=$(dirname "${BASH_SOURCE[0]}")
declare -A screen=()
shots=zorbelinge

fail() {
  echo "FAIL ($case_name): $*"
  [ -s "$work/openbox.log" ] && sed 's/^/openbox: /' "$work/openbox.log"
  [ -s "$work/xvfb.log" ] && sed 's/^/Xvfb: /' "$work/xvfb.log"
  [ -s "$work/out.log" ] && tail -n 20 "$work/out.log" | cut -c 1-500 | sed "s/^/program: /"
  echo "DISPLAY=${DISPLAY:-}"
  [ -n "${DISPLAY:-}" ] && import -window root "$outdir/x11-$case_name-failed.png" 2>/dev/null
  exit 1
}

# Starts the program with `launch` (the test's own: how to run it) and waits
# for its window to come up with the focus. Sets program_pid, window, and
# the client area's left, top, width and height.
start() {
  launch "$@"
  program_pid=$!
  pids+=("$program_pid")
  window=$(find_window Zorbelinge)
  if [ -z "$window" ]; then
    kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid"; fail "the program ended (exit code $?) before its window appeared"; }
    fail "no window titled Zorbelinge appeared"
  fi
  for _ in $(seq 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
    sleep 0.1
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "the window did not get the focus"
  sleep 0.3 # let the first paint settle
  read -r left top width height < <(client_area "$window")
}

# Fails unless the program shows just the one window. A search that meets a
# window going away ends with an X error, and is made again.
expect_one_window() {
  local found= count _
  for _ in 1 2 3 4 5; do
    found=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null) && break
    sleep 0.2
  done
  count=$(grep -c . <<<"$found")
  [ "$count" -eq 1 ] || fail "the program shows $count windows, expected 1"
}

# The whole window, frame included: left top right bottom.
outer_area() {
  local x y w h fl fr ft fb
  read -r x y w h < <(client_area "$1")
  read -r fl fr ft fb < <(xprop -id "$1" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  echo $((x - fl)) $((y - ft)) $((x + w + fr)) $((y + h + fb))
}

# Fails unless the window lies wholly within the screen.
expect_on_screen() {
  local what=$1 l t r b sw sh
  read -r l t r b < <(outer_area "$2")
  read -r sw sh < <(xwininfo -root | awk '/Width:/{w=$NF} /Height:/{h=$NF} END{print w, h}')
  [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ "$r" -le "$sw" ] && [ "$b" -le "$sh" ] ||
    fail "$what stands at $l,$t to $r,$b, beyond the ${sw}x$sh screen"
}

client_area() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                             /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}

# What the form says of the window (form_places.py): where to click each
# control in the client area, "x y" by name; the client area, "x y width
# height"; and the tab order, the controls' names in the order Tab visits
# them.
declare -A place=()
form_client=
tab_order=()
read_places() {
  local name x y
  while read -r name x y; do
    place[$name]="$x $y"
  done < <(python3 "$here_drive/form_places.py" "$form")
  [ -n "${place[BitBtn1]:-}" ] || fail "no controls read from $form"
  form_client=$(python3 "$here_drive/form_places.py" --client "$form")
  mapfile -t tab_order < <(python3 "$here_drive/form_places.py" --tab-order "$form")
}

# Fails unless the window's client area stands where the form puts it, at
# the form's size.
expect_form_client_area() {
  [ "$left $top $width $height" = "$form_client" ] ||
    fail "client area at $left,$top size ${width}x$height, expected (x y width height) $form_client"
}

# The keys that move the focus from the control FROM to the control TO as a
# person does it: Tab as often as the tab order takes (tab), or Shift+Tab
# (shift_tab).
tabs_between() {
  local from=$1 to=$2 i at_from= at_to=
  for i in "${!tab_order[@]}"; do
    [ "${tab_order[$i]}" = "$from" ] && at_from=$i
    [ "${tab_order[$i]}" = "$to" ] && at_to=$i
  done
  [ -n "$at_from" ] && [ -n "$at_to" ] || fail "the tab order has no $from or no $to"
  echo $(((at_to - at_from + ${#tab_order[@]}) % ${#tab_order[@]}))
}

tab() {
  local count
  count=$(tabs_between "$1" "$2")
  [ "$count" -eq 0 ] || xdotool key --delay 50 $(printf 'Tab %.0s' $(seq "$count"))
}

shift_tab() {
  local count
  count=$(tabs_between "$2" "$1")
  [ "$count" -eq 0 ] || xdotool key --delay 50 $(printf 'shift+Tab %.0s' $(seq "$count"))
}

# A click in the middle of the control. Where the pointer is there already,
# it stays: xdotool's --sync would wait for a move that never comes.
click() {
  local xy x y pointer
  [ -n "${place[$1]:-}" ] || fail "the form places no control $1"
  read -r -a xy <<<"${place[$1]}"
  x=$((left + xy[0]))
  y=$((top + xy[1]))
  pointer=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/')
  if [ "$pointer" = "$x $y" ]; then
    xdotool click 1
  else
    xdotool mousemove --sync "$x" "$y" click 1
  fi
  sleep 0.15
}

type_into() {
  click "$1"
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.1
}

# The field's text, copied: the clipboard holds a mark of its own first,
# and the copy is read once the program has taken the clipboard from it (at
# most about 5 s; a field with nothing to copy leaves the mark, and reads
# as empty).
read_field() {
  local mark=zorbelinge-nothing-copied-$$-$RANDOM got _
  printf %s "$mark" | xclip -selection clipboard
  click "$1"
  xdotool key ctrl+a ctrl+c
  for _ in $(seq 100); do
    got=$(xclip -o -selection clipboard 2>/dev/null) || got=$mark
    [ "$got" != "$mark" ] && break
    sleep 0.05
  done
  [ "$got" = "$mark" ] || printf %s "$got"
}

# Waits until FIELD holds TEXT (at most about 10 s), e.g. after a paste.
wait_field() {
  local _
  for _ in $(seq 20); do
    [ "$(read_field "$1")" = "$2" ] && return 0
  done
  fail "$1 does not hold the text ($(read_field "$1" | head -c 80))"
}

# Waits until the dialog window BOX has gone (at most about 10 s), answered;
# then the program must still run (OK goes on).
expect_dialog_answered() {
  local _
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || break
    sleep 0.1
  done
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' && fail "the dialog did not go"
  kill -0 "$program_pid" 2>/dev/null || fail "OK ended the program"
}

expect_field() {
  local got
  got=$(read_field "$1")
  [ "$got" = "$2" ] || fail "$1 shows '$got', expected '$2'"
}

# The rows' cases that the tests of a real window use (row_cases.json), one
# a line: input, text, button, output, result, separated by tabs.
window_cases() {
  python3 - "$here_drive/row_cases.json" <<'EOF'
import json, sys
table = json.load(open(sys.argv[1], encoding="utf-8"))
rows = {row["row"]: row for row in table["rows"]}
for row, _, text, result, *window in table["cases"]:
    if window == ["window"]:
        r = rows[row]
        print(r["input"], text, r["button"], r["output"], result, sep="\t")
EOF
}

# Each of those cases as a person does it: typed into its row's input, its
# button clicked, its output read; the first one's button reached from the
# input by Tab and pressed with Space instead.
use_rows() {
  local input text button output result first=1
  while IFS=$'\t' read -r -u 3 input text button output result; do
    type_into "$input" "$text"
    if [ -n "$first" ]; then
      tab "$input" "$button"
      xdotool key space
      sleep 0.3
      first=
    else
      click "$button"
    fi
    expect_field "$output" "$result"
  done 3< <(window_cases)
  [ -z "$first" ] || fail "no case of row_cases.json is marked for a real window"
}

expect_exit_zero() {
  local rc
  for _ in $(seq 300); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program is still running"
  wait "$program_pid"
  rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# The error dialog: a second window of the program, titled with its name,
# once it is there (at most about 10 s), looked for every $1 seconds
# (default 0.1; 0 to see it the moment it comes).
dialog() {
  local w every=${1:-0.1} until=$((SECONDS + 10))
  while [ "$SECONDS" -le "$until" ]; do
    for w in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
      [ "$w" != "$window" ] || continue
      xprop -id "$w" WM_NAME | grep -q '= "zorbelinge"$' && { echo "$w"; return; }
    done
    sleep "$every"
  done
}

# The log's path as the program is given it; a test whose program sees
# files under other names defines its own.
log_name() {
  echo "$log"
}

# Cases every program's window has, wherever it runs: Alt+C presses the
# Close button, and the close box of the title bar closes the window; both
# end the program with exit code 0. A text that is no number brings up the
# error dialog, which Esc (as Cancel) answers by ending the program with
# exit code 0, and OK (the default) by going on; each error is one entry of
# the log, named by the environment or by the command line.
case_alt-c() {
  start
  xdotool key alt+c
  expect_exit_zero
}

case_bad-input-esc() {
  zorbelinge_debuglog=$(log_name) start
  type_into e_summe x
  click b_summen
  [ -n "$(dialog)" ] || fail "no error dialog"
  import -window root "$outdir/$shots-error.png"
  xdotool key Escape
  expect_exit_zero
  head -n 1 "$log" | tr -d '\r' | grep -qx 'TApplication.HandleException "x" is an invalid integer' ||
    fail "log: $(head -n 3 "$log")"
}

case_bad-input-ok-then-cancel() {
  local box
  start "--debug-log=$(log_name)"
  type_into e_fibo 1e3
  click b_fibo
  box=$(dialog)
  [ -n "$box" ] || fail "no error dialog"
  xdotool key Return
  expect_dialog_answered "$box"
  expect_field e_fibo_aus 0
  type_into e_fibo 10
  click b_fibo
  expect_field e_fibo_aus 89
  type_into e_fakult '$G'
  click b_fakultaet
  [ -n "$(dialog)" ] || fail "no error dialog the second time"
  xdotool key Tab space # from OK to Cancel
  expect_exit_zero
  [ "$(grep -c '^TApplication.HandleException ' "$log")" -eq 2 ] || fail "log: $(cat "$log")"
}

# A text too long for the dialog on a screen of 600 lines: its middle gives
# way, the dialog stands wholly on the screen, and the log keeps the text
# whole.
screen[long-text-dialog]=1024x600
case_long-text-dialog() {
  local text box
  # 1,500 numbers with blanks between them, pasted: the dialog would be
  # taller than the screen if the text were shown whole.
  text=$(printf '12 %.0s' $(seq 1500))
  start "--debug-log=$(log_name)"
  printf '%s' "$text" | xclip -selection clipboard
  click e_summe
  xdotool key ctrl+a ctrl+v
  wait_field e_summe "$text"
  click b_summen
  box=$(dialog)
  [ -n "$box" ] || fail "no error dialog"
  sleep 0.3
  expect_on_screen "the dialog" "$box"
  import -window root "$outdir/$shots-long-text.png"
  xdotool key Return   # OK is the default: the program goes on
  expect_dialog_answered "$box"
  click BitBtn1
  expect_exit_zero
  tr -d '\r' <"$log" | grep -qxF "TApplication.HandleException \"$text\" is an invalid integer" ||
    fail "the log does not hold the whole text"
}

case_close-box() {
  local right ttop
  start
  read -r _ right ttop _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  xdotool mousemove --sync $((left + width + right - 11)) $((top - ttop / 2)) click 1
  expect_exit_zero
}

# Runs the case named on the command line in an X server of its own with a
# window manager; exits 77 (skipped) where one of the X tools is missing.
run_case() {
  case_name=$1
  program=${2:-}
  form=${3:-}
  outdir=${4:-}
  if [ "$case_name" = --list ]; then
    declare -F | sed -n 's/^declare -f case_//p'
    exit 0
  fi
  declare -F "case_$case_name" >/dev/null || {
    echo "unknown case $case_name"
    exit 2
  }
  source "$here_drive/xsession.sh"
  require Xvfb openbox xdotool xclip xwininfo xprop python3
  log="$work/debug.log"
  start_xvfb "${screen[$case_name]:-1280x1024}" || fail "Xvfb did not start"
  start_wm || fail "the window manager did not start"
  read_places
  "case_$case_name"
  echo "ok ($case_name)"
}
