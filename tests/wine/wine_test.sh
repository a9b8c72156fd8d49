#!/usr/bin/env bash
# Drives the Windows program (the .exe as it is handed out, with nothing on
# its path but its own folder) under Wine in a real X server with a window
# manager, as the X tests drive the Linux program: what only a real window
# shows, and what only Windows has, the system's task dialog among it.
#
#   wine_test.sh CASE PROGRAM.exe FORM OUTDIR
#   wine_test.sh --list
#
# The cases named zip-* and setup-* are given the program as schools get
# it instead: the portable zip, or the installer (-setup.exe) with the zip
# it must install the files of in ZORBELINGE_ZIP.
#
# Runs in a copy of the Wine prefix that WINEPREFIX names and
# scripts/windows --test makes ready (Arial set to Liberation Sans); exits 77
# (skipped) without one, or where Wine or one of the X tools is missing.
set -u

here=$(dirname "$0")
source "$here/../drive.sh"
shots=zorbelinge-wine

source "$here/prefix.sh"

launch() {
  own_prefix
  env -u WINEPATH WINEDEBUG=-all wine "$program" "$@" >"$work/out.log" 2>&1 &
}

# The log's path as the program is given it: the Windows name of the file.
log_name() {
  winepath -w "$log"
}

# The prefix's drive C: as this machine sees it.
drive_c() {
  echo "$WINEPREFIX/drive_c"
}

case_window() {
  start
  [ "$left $top $width $height" = "471 159 592 418" ] ||
    fail "client area at $left,$top size ${width}x$height, expected 471,159 592x418"
  expect_one_window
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
  expect_trace_of_calls "$file"
  cp "$file" "$outdir/wine-debug.log"
}

# A trace's frames are calls: none at address 0, none named after one of the
# program's variables (which it exports beside its functions), and the last
# is where the thread started.
expect_trace_of_calls() {
  local frames
  frames=$(tr -d '\r' <"$1" | grep '^  #')
  ! grep -q ' 0x0000000000000000 ' <<<"$frames" || fail "a frame at address 0: $frames"
  ! grep -qE ' 0x[0-9a-f]+ (Application|f_zorbelinge|_?_?imp_[^ ]*|.*_vtable[^ ]*) in ' <<<"$frames" ||
    fail "a frame named after a variable: $frames"
  tail -n 1 <<<"$frames" | grep -qE ' (RtlUserThreadStart|BaseThreadInitThunk) in ' ||
    fail "the trace does not end where the thread started: $frames"
}

# A log on a share that is not there: the name stays the share's (not a
# folder of a drive), and as nobody sees standard error, a message box says
# once that the log cannot be opened; the program goes on.
case_debug-log-unopened() {
  local share='\\nowhere\logs\zorbelinge.log' box
  start "--debug-log=$share"
  type_into e_summe abc
  click b_summen
  [ -n "$(dialog)" ] || fail "no error dialog"
  box=$(find_window 'zorbelinge: debug log')
  [ -n "$box" ] || fail "no message box about the log"
  import -window root "$outdir/$shots-log-unopened.png"
  grep -qF "cannot open the debug log $share:" "$work/out.log" ||
    fail "standard error does not name the share: $(cat "$work/out.log")"
  xdotool windowactivate --sync "$box" key Return
  xdotool windowactivate --sync "$(dialog)" key Return # OK: the window goes on
  sleep 0.5
  kill -0 "$program_pid" || fail "OK ended the program"
  type_into e_fakult x
  click b_fakultaet
  [ -n "$(dialog)" ] || fail "no error dialog the second time"
  sleep 1
  [ -z "$(xdotool search --onlyvisible --name '^zorbelinge: debug log$' 2>/dev/null)" ] ||
    fail "the message box about the log came again"
  xdotool key Escape
  expect_exit_zero
}

# A screen too small for even the task dialog's own words: the toolkit's
# dialog stands in, on the screen, its text scrolling; OK goes on.
screen[tiny-screen-dialog]=320x240
case_tiny-screen-dialog() {
  local box
  start
  # Typed and pressed by keys: most of the window is off this screen.
  xdotool type x
  xdotool key Tab Tab Tab Tab space
  box=$(dialog)
  [ -n "$box" ] || fail "no error dialog"
  sleep 0.5
  expect_on_screen "the dialog" "$box"
  import -window root "$outdir/$shots-tiny-screen.png"
  xdotool key Return
  sleep 0.5
  kill -0 "$program_pid" || fail "OK ended the program"
  xdotool key alt+c
  expect_exit_zero
}

# --- The program as schools get it ----------------------------------------

# One row at work: what shows the program runs with all it needs.
use_a_row() {
  type_into e_summe 100
  click b_summen
  expect_field e_summe_aus 5050
}

# The one folder a zip holds.
zip_folder() {
  unzip -Z1 "$1" | head -n 1 | cut -d/ -f1
}

# Every file and folder on the prefix's drive C:, one a line.
files_of_drive_c() {
  (cd "$(drive_c)" && find . | LC_ALL=C sort)
}

# The portable folder as pupils have it: unpacked where the path has blanks
# and letters beyond ASCII, started from there, with nothing of it on PATH.
case_zip-unpacked() {
  local zip=$program folder top
  require unzip
  own_prefix
  folder="$(drive_c)/Schule/Übungen 1"
  mkdir -p "$folder"
  unzip -q "$zip" -d "$folder" || fail "cannot unpack $zip"
  top=$(zip_folder "$zip")
  program="C:\\Schule\\Übungen 1\\$top\\zorbelinge.exe"
  start
  use_a_row
  click BitBtn1
  expect_exit_zero
}

# The installer as a school's IT runs it on each machine: silently (/S),
# into Program Files for all users. It installs the zip's files and an
# uninstaller, a Start-menu entry that starts the program and shows its
# icon, and an entry in "Apps and features" (the uninstall key). The
# program starts from the Start-menu entry and works. The silent
# uninstaller then leaves no file and no key of it behind.
case_setup-silent() {
  local setup=$program zip=${ZORBELINGE_ZIP:-} top version dir menu exe key name got
  require unzip wrestool
  [ -f "$zip" ] || fail "ZORBELINGE_ZIP names no zip to compare the installed files with: '$zip'"
  top=$(zip_folder "$zip")
  version=${top#zorbelinge-}
  own_prefix
  # Shortcuts made under Wine would otherwise show up in this machine's own
  # menus too.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
  files_of_drive_c >"$work/before"

  wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer ended with exit code $?: $(cat "$work/setup.log")"
  dir="$(drive_c)/Program Files/Zorbelinge"
  exe='C:\Program Files\Zorbelinge\zorbelinge.exe'
  [ -f "$dir/Uninstall.exe" ] || fail "no uninstaller in $dir: $(ls "$dir")"
  mkdir "$work/zip"
  unzip -q "$zip" -d "$work/zip" || fail "cannot unpack $zip"
  diff -r -x Uninstall.exe "$work/zip/$top" "$dir" >"$work/diff" ||
    fail "the installed files are not the zip's: $(cat "$work/diff")"

  menu="$(drive_c)/ProgramData/Microsoft/Windows/Start Menu/Programs"
  [ -f "$menu/Zorbelinge/Zorbelinge.lnk" ] || fail "no Start-menu entry Zorbelinge: $(cd "$menu" && find .)"
  python3 "$here/lnk.py" "$menu/Zorbelinge/Zorbelinge.lnk" >"$work/lnk" || fail "the Start-menu entry cannot be read"
  grep -qxF "target=$exe" "$work/lnk" && grep -qxF "icon=$exe,0" "$work/lnk" ||
    fail "the Start-menu entry does not start and show $exe: $(cat "$work/lnk")"
  wrestool -x --type=14 -o "$work/exe.ico" "$dir/zorbelinge.exe" &&
    python3 "$here/same_icons.py" "$work/exe.ico" "$here/../../resources/zorbelinge.ico" ||
    fail "the first icon of zorbelinge.exe is not resources/zorbelinge.ico"

  key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorbelinge'
  wine reg query "$key" 2>/dev/null | tr -d '\r' >"$work/key"
  local -A want=([DisplayName]=Zorbelinge [DisplayVersion]=$version [Publisher]="The Zorbelinge developers"
    [UninstallString]='"C:\Program Files\Zorbelinge\Uninstall.exe"' [DisplayIcon]=$exe)
  for name in "${!want[@]}"; do
    got=$(awk -v name="$name" '$1 == name && $2 ~ /^REG_/ { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print }' "$work/key")
    [ "$got" = "${want[$name]}" ] || fail "$key has $name '$got', expected '${want[$name]}': $(cat "$work/key")"
  done

  # Wine's start.exe opens the shortcut as Explorer does, and with /wait
  # ends with the exit code of the program it started.
  program=start
  start /wait 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Zorbelinge\Zorbelinge.lnk'
  use_a_row
  click BitBtn1
  expect_exit_zero

  wine 'C:\Program Files\Zorbelinge\Uninstall.exe' /S >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller ended with exit code $?: $(cat "$work/uninstall.log")"
  # The uninstaller goes on in a copy of itself in the temp folder, and the
  # first one returns at once: wait for the prefix's programs to end.
  wineserver -w
  files_of_drive_c >"$work/after"
  # Nothing new is left but that copy, which Windows removes at its next start.
  LC_ALL=C comm -13 "$work/before" "$work/after" | grep -v '^\./users/[^/]*/Temp/' >"$work/left"
  [ ! -s "$work/left" ] || fail "the uninstaller left $(cat "$work/left")"
  for key in "$key" 'HKLM\Software\The Zorbelinge developers'; do
    if wine reg query "$key" >/dev/null 2>&1; then
      fail "the uninstaller left the registry key $key"
    fi
  done
}

[ "${1:-}" = --list ] || {
  command -v wine >/dev/null 2>&1 || { echo "skipped: wine is not installed"; exit 77; }
  [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/.zorbelinge-ready" ] ||
    { echo "skipped: no Wine prefix made ready (run scripts/windows --test)"; exit 77; }
}
run_case "$@"
