#!/usr/bin/env bash
# Drives the Windows program (the .exe as it is handed out, with nothing on
# its path but its own folder) under Wine in a real X server with a window
# manager, as the X tests drive the Linux program: what only a real window
# shows, and what only Windows has, the system's task dialog among it.
#
#   wine_test.sh CASE PROGRAM.exe FORM OUTDIR
#   wine_test.sh --list
#
# Runs in a copy of the Wine prefix that WINEPREFIX names and
# scripts/windows --test makes ready (Arial set to Liberation Sans); exits 77
# (skipped) without one, or where Wine or one of the X tools is missing.
set -u

here=$(dirname "$0")
source "$here/../drive.sh"

# Wine draws its windows on the display its desktop process came up with,
# so each case runs in a prefix of its own on its own X server: a copy of the
# prepared one, made of hard links, whose server ends with the case.
launch() {
  if [ "${WINEPREFIX:-}" != "$work/prefix" ]; then
    cp -al "$WINEPREFIX" "$work/prefix"
    export WINEPREFIX=$work/prefix
    at_exit+=("wineserver -k")
  fi
  env -u WINEPATH WINEDEBUG=-all wine "$program" "$@" >"$work/out.log" 2>&1 &
}

# The prefix's drive C: as this machine sees it.
drive_c() {
  echo "$WINEPREFIX/drive_c"
}

case_window() {
  start
  [ "$left $top $width $height" = "471 159 592 418" ] ||
    fail "client area at $left,$top size ${width}x$height, expected 471,159 592x418"
  [ "$(xdotool search --onlyvisible --pid "$program_pid" | wc -l)" -eq 1 ] || fail "more than one window"
  expect_program_icon
  import -window "$window" -frame "$outdir/zorbelinge-wine.png" 2>/dev/null ||
    import -window root "$outdir/zorbelinge-wine.png"
  # The focus is in the first input with its text selected: typing replaces it.
  xdotool type 7
  expect_field e_summe 7
  type_into e_summe 100
  click b_summen
  expect_field e_summe_aus 5050
  type_into e_fakult 20
  click b_fakultaet
  expect_field e_fakult_aus 2432902008176640000
  type_into e_fibo 92
  click b_fibo
  expect_field e_fibo_aus -6246583658587674878
  type_into e_ampel rot
  click b_ampel
  expect_field e_ampel_aus Halt
  type_into e_ampel gelb
  xdotool key Tab Tab Tab Tab space # to "Ampelereignis" and press it
  sleep 0.3
  expect_field e_ampel_aus "Kreuzung räumen"
  click BitBtn1
  expect_exit_zero
}

# The icon in the window's title bar is the program's: its 32-pixel picture
# as Wine hands it to the window manager, against the one it is made from.
expect_program_icon() {
  local sizes difference
  sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
  grep -q 'Icon (32 x 32)' <<<"$sizes" || fail "the window's icon has no 32-pixel picture: $sizes"
  xprop -id "$window" -notype 32c _NET_WM_ICON | python3 "$here/wm_icon.py" 32 "$work/icon-32.png" ||
    fail "the window's icon cannot be read"
  difference=$(compare -metric MAE "$work/icon-32.png" "$here/../../resources/icons/zorbelinge-32.png" null: 2>&1 |
    sed 's/.*(\(.*\))/\1/')
  awk -v d="$difference" 'BEGIN { exit !(d < 0.05) }' ||
    fail "the window's icon is not the program's (mean difference $difference)"
}

# The system's task dialog, answered from the keyboard: OK (the default) goes
# on, Tab and space press Cancel, which ends the program with exit code 0.
case_bad-input-ok-then-cancel() {
  start "--debug-log=$(winepath -w "$log")"
  type_into e_fibo 1e3
  click b_fibo
  [ -n "$(dialog)" ] || fail "no error dialog"
  import -window root "$outdir/zorbelinge-wine-error.png"
  xdotool key Return
  sleep 0.5
  kill -0 "$program_pid" || fail "OK ended the program"
  expect_field e_fibo_aus 0
  type_into e_fibo 10
  click b_fibo
  expect_field e_fibo_aus 89
  type_into e_fakult '$G'
  click b_fakultaet
  [ -n "$(dialog)" ] || fail "no error dialog the second time"
  xdotool key Tab space
  expect_exit_zero
  [ "$(grep -c '^TApplication.HandleException ' "$log")" -eq 2 ] || fail "log: $(cat "$log")"
}

case_bad-input-esc() {
  zorbelinge_debuglog=$(winepath -w "$log") start
  type_into e_summe x
  click b_summen
  [ -n "$(dialog)" ] || fail "no error dialog"
  xdotool key Escape
  expect_exit_zero
  head -n 1 "$log" | tr -d '\r' | grep -qx 'TApplication.HandleException "x" is an invalid integer' ||
    fail "log: $(head -n 3 "$log")"
}

case_alt-c() {
  start
  xdotool key alt+c
  expect_exit_zero
}

case_close-box() {
  local right ttop
  start
  read -r _ right ttop _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
  xdotool mousemove --sync $((left + width + right - 11)) $((top - ttop / 2)) click 1
  expect_exit_zero
}

# A log named as a Windows user names it, with a letter beyond ASCII: the
# file is that one, and its entry has the trace of where the error was
# raised, with the program's own functions named.
case_debug-log-windows-path() {
  local file
  start 'C:\temp\..\temp\Prüfung.log' '--debug-log=C:\temp\Prüfung.log'
  mkdir -p "$(drive_c)/temp"
  file="$(drive_c)/temp/Prüfung.log"
  type_into e_summe abc
  click b_summen
  [ -n "$(dialog)" ] || fail "no error dialog"
  xdotool key Return
  sleep 0.5
  click BitBtn1
  expect_exit_zero
  [ -f "$file" ] || fail "no log at C:\\temp\\Prüfung.log: $(ls "$(drive_c)/temp")"
  head -n 1 "$file" | grep -qx 'TApplication.HandleException "abc" is an invalid integer' ||
    fail "log: $(head -n 3 "$file")"
  sed -n 3p "$file" | grep -q '#0 .*StrToInt' || fail "the trace does not begin where the error was raised: $(cat "$file")"
  sed -n 4p "$file" | grep -q 'Tf_zorbelinge::b_summenClick' || fail "the trace does not name the handler: $(cat "$file")"
  cp "$file" "$outdir/wine-debug.log"
}

[ "${1:-}" = --list ] || {
  command -v wine >/dev/null 2>&1 || { echo "skipped: wine is not installed"; exit 77; }
  [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/.zorbelinge-ready" ] ||
    { echo "skipped: no Wine prefix made ready (run scripts/windows --test)"; exit 77; }
}
run_case "$@"
