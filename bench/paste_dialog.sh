#!/usr/bin/env bash
# How long a long pasted text keeps a person waiting for the error dialog:
# from the click on "Summen" to the dialog on the screen, by the wall clock,
# in an X server of its own with a window manager. For the Linux program, or
# for the Windows program under Wine, which draws the system's task dialog.
#
#   paste_dialog.sh PROGRAM FORM RUNS [DPI]
#
# A PROGRAM ending in .exe runs under Wine, in a copy of the prefix that
# WINEPREFIX names, at DPI dots per inch (default 96). The texts: 1 MiB of
# "12 " repeated (megabyte) and of "12" without a break (word), 100,000
# short lines (lines); then, with the program started again with a debug
# log named, which each error is written to with its text, the two
# megabytes again (megabyte-logged, word-logged). Prints one line for each:
# its name, then the median, least and most of RUNS times in milliseconds,
# tab-separated. Run by scripts/bench --windows.
set -u

here=$(dirname "$0")
source "$here/../tests/drive.sh"
source "$here/../tests/xsession.sh"
source "$here/../tests/wine/prefix.sh"
program=$1 form=$2 runs=$3 dpi=${4:-96}
case_name=paste-dialog
outdir=$work

launch() {
  if [[ $program == *.exe ]]; then
    own_prefix
    prefix_dpi "$dpi"
    env -u WINEPATH WINEDEBUG=-all wine "$program" "$@" >"$work/out.log" 2>&1 &
  else
    "$program" "$@" >"$work/out.log" 2>&1 &
  fi
}

# The debug log's name as the program takes it.
log_argument() {
  if [[ $program == *.exe ]]; then
    echo "--debug-log=$(winepath -w "$work/debug.log")"
  else
    echo "--debug-log=$work/debug.log"
  fi
}

# Moves the mouse to the middle of control $1: where the form places it, on
# a screen of more dots per inch as far again as the window is larger.
point_at() {
  local xy
  read -r -a xy <<<"${place[$1]}"
  xdotool mousemove --sync $((left + xy[0] * width / form_width)) $((top + xy[1] * width / form_width))
}

# Milliseconds from the click to the dialog, for the text in file $1,
# added to $1.times.
time_paste() {
  local start end
  xclip -selection clipboard <"$1"
  point_at e_summe
  xdotool click 1 key ctrl+a ctrl+v
  # The field lays the pasted text out before the click comes.
  sleep 4
  point_at b_summen
  start=$(date +%s%N)
  xdotool click 1
  [ -n "$(dialog 0)" ] || fail "no dialog within 10 s"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000)) >>"$1.times"
  xdotool key Return # OK: the window goes on
  sleep 1
}

summary() {
  sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "%d\t%d\t%d\n", m, v[1], v[NR] }'
}

require Xvfb openbox xdotool xclip xwininfo xprop python3
start_xvfb 1280x1024 || fail "Xvfb did not start"
start_wm || fail "the window manager did not start"
read_places
form_width=$(python3 -c 'import sys, xml.etree.ElementTree as E
print(E.parse(sys.argv[1]).find("widget/property[@name=\"geometry\"]/rect/width").text)' "$form")
head -c $((1024 * 1024)) < <(yes '12' | tr '\n' ' ') >"$work/megabyte"
head -c $((1024 * 1024)) < <(yes '12' | tr -d '\n') >"$work/word"
yes Zeile | head -n 100000 >"$work/lines"
cp "$work/megabyte" "$work/megabyte-logged"
cp "$work/word" "$work/word-logged"
# Times each text RUNS times in one run of the program, started with
# arguments "$@", which it ends with Alt+C.
time_texts() {
  local texts=$1 text
  shift
  start "$@"
  for text in $texts; do
    for _ in $(seq "$runs"); do time_paste "$work/$text"; done
    printf '%s\t%s\n' "$text" "$(summary <"$work/$text.times")"
  done
  xdotool key alt+c
  expect_exit_zero
}
time_texts "megabyte word lines"
time_texts "megabyte-logged word-logged" "$(log_argument)"
[ -s "$work/debug.log" ] || fail "the debug log was not written"
