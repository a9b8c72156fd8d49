#!/usr/bin/env bash
# Drives the built program in a real X server with a window manager, as a
# person at the keyboard and mouse would, and checks what only a real window
# shows: its place and size, the error dialog, the exit code.
#
#   x11_test.sh CASE PROGRAM FORM OUTDIR
#   x11_test.sh --list
#
# The cases are the functions case_<name> below (tests/drive.sh runs them).
# Exits 77 (skipped) when one of the X tools it needs is missing.
set -u

here=$(dirname "$0")
source "$here/../drive.sh"

launch() {
  if [ -n "${closed_streams:-}" ]; then
    "$program" "$@" >&- 2>&- &
  else
    "$program" "$@" >"$work/out.log" 2>&1 &
  fi
}

case_window() {
  start
  expect_form_client_area
  expect_one_window
  xprop -id "$window" _NET_WM_ICON | grep -c 'Icon (\(16 x 16\|32 x 32\|48 x 48\|64 x 64\))' | grep -qx 4 || fail "the window does not carry the icon's sizes"
  import -window root "$outdir/zorbelinge-started.png"
  # The focus is in the first input with its text selected: typing replaces it.
  xdotool type 7
  expect_field e_summe 7
  use_rows
  import -window root "$outdir/zorbelinge-used.png"
  click BitBtn1
  expect_exit_zero
}

case_close-button() {
  start
  click BitBtn1
  expect_exit_zero
}

case_alt-f4() {
  start
  xdotool key alt+F4
  expect_exit_zero
}

# 800x600: the window is moved just enough to lie wholly on the screen.
screen[small-screen]=800x600
# Started with its standard streams closed, as some launchers do. No file
# or connection opened later may take their numbers: the log, which goes to
# standard output here, would be written into it (into the display
# connection, which then waits for good).
case_closed-streams() {
  closed_streams=1 start
  local box
  for round in 1 2; do
    type_into e_summe x
    click b_summen
    box=$(dialog)
    [ -n "$box" ] || fail "no error dialog (round $round)"
    xdotool key Return # OK
    expect_dialog_answered "$box"
  done
  click BitBtn1
  expect_exit_zero
}

case_small-screen() {
  start
  expect_on_screen "the window" "$window"
  import -window root "$outdir/zorbelinge-small-screen.png"
  click BitBtn1
  expect_exit_zero
}

# A laptop's 1366x768 screen with everything magnified by 1.5, as a user
# sets QT_SCALE_FACTOR: Qt rounds each of the window's figures to the
# screen's pixels, and the window, moved to the screen's right and bottom
# edges, still lies wholly on the screen, frame and all, within a pixel
# of its edges.
screen[scaled-laptop-screen]=1366x768
case_scaled-laptop-screen() {
  local l t r b
  QT_SCALE_FACTOR=1.5 start
  expect_on_screen "the window" "$window"
  read -r l t r b < <(outer_area "$window")
  [ "$r" -ge 1365 ] && [ "$b" -ge 767 ] ||
    fail "the window stands at $l,$t to $r,$b, not at the 1366x768 screen's right and bottom edges"
  xdotool key alt+c
  expect_exit_zero
}

case_dark-scheme() {
  local colour seen red green blue shot heading until
  # The desktop's dark colour scheme, as qt6ct applies it: its "darker"
  # scheme with the Fusion style.
  command -v qt6ct >/dev/null 2>&1 || skip "qt6ct is not installed"
  mkdir -p "$work/config/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n' \
    /usr/share/qt6ct/colors/darker.conf >"$work/config/qt6ct/qt6ct.conf"
  XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORMTHEME=qt6ct start
  # The heading, from the middle of its height, with a strip of the window
  # beside it: the text's colour must stand out from the window's by 4.5:1.
  # Looked at once the window has painted it, which shows more than one
  # colour there: the first paint may come a while after the focus (a
  # second or more where the program runs under an emulator).
  shot=$outdir/zorbelinge-dark.png
  heading=248x13+$((left + 28))+$((top + 22))
  until=$((SECONDS + 20))
  while import -window root "$shot" && [ "$(convert "$shot" -crop "$heading" +repage -format %k info:)" -le 1 ] &&
    [ "$SECONDS" -lt "$until" ]; do
    sleep 0.2
  done
  read -r colour seen < <(convert "$shot" -crop "$heading" +repage txt:- | awk -f "$here/contrast.awk")
  awk -v seen="$seen" 'BEGIN { exit !(seen >= 4.5) }' || fail "the heading in $colour stands out at $seen:1 only"
  IFS=, read -r red green blue <<<"$colour"
  [ "$red" -eq "$green" ] && [ "$blue" -gt "$red" ] || fail "the heading is no longer blue: $colour"
  xdotool key alt+c
  expect_exit_zero
}

run_case "$@"
