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
  if [[ $program == *.lnk ]]; then
    # A shortcut, opened as Explorer opens it. start.exe's /wait waits for
    # the program the shortcut starts up to Wine 9 only: the program's own
    # process is waited for instead, and its exit code ends the job.
    (env -u WINEPATH WINEDEBUG=-all wine start "$program" &&
      exec env -u WINEPATH WINEDEBUG=-all wine "$ZORBELINGE_EXIT_CODE_OF" zorbelinge.exe 30) >"$work/out.log" 2>&1 &
  else
    env -u WINEPATH WINEDEBUG=-all wine "$program" "$@" >"$work/out.log" 2>&1 &
  fi
}

# The temp folder (%TEMP%) of the prefix's user, from drive C:, as
# `./users/...`: Wine 10 has it in the user's AppData, earlier ones beside it.
temp_folder() {
  local temp
  temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
  temp=$(winepath -u "$temp")
  temp=${temp#"$WINEPREFIX/dosdevices/c:"}
  temp=${temp#"$(drive_c)"}
  echo ".${temp%/}"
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
  expect_form_client_area
  expect_one_window
  expect_program_icon
  import -window "$window" -frame "$outdir/zorbelinge-wine.png" 2>/dev/null ||
    import -window root "$outdir/zorbelinge-wine.png"
  # The focus is in the first input with its text selected: typing replaces it.
  xdotool type 7
  expect_field e_summe 7
  use_rows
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
  box=$(dialog)
  xdotool windowactivate --sync "$box" key Return # OK: the window goes on
  expect_dialog_answered "$box"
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
  tab e_summe b_summen
  xdotool key space
  box=$(dialog)
  [ -n "$box" ] || fail "no error dialog"
  sleep 0.5
  expect_on_screen "the dialog" "$box"
  import -window root "$outdir/$shots-tiny-screen.png"
  xdotool key Return
  expect_dialog_answered "$box"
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

publisher="The Zorbelinge developers"
uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Fails unless the registry key $1 holds each NAME=VALUE given after it.
expect_key_values() {
  local key=$1 pair name got
  shift
  wine reg query "$key" 2>/dev/null | tr -d '\r' >"$work/key" || fail "no registry key $key"
  for pair in "$@"; do
    name=${pair%%=*}
    got=$(awk -v name="$name" '$1 == name && $2 ~ /^REG_/ { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print }' "$work/key")
    [ "$got" = "${pair#*=}" ] || fail "$key has $name '$got', expected '${pair#*=}': $(cat "$work/key")"
  done
}

# The entries in "Apps and features" named Zorbelinge: their keys, one a line.
zorbelinge_entries() {
  wine reg query "$uninstall_keys" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY_/ { key = $0 } $1 == "DisplayName" && $3 == "Zorbelinge" { print key }'
}

# The files of the zip, unpacked into $work/zip; prints their folder.
unpacked_zip() {
  local zip=${ZORBELINGE_ZIP:-}
  [ -f "$zip" ] || fail "ZORBELINGE_ZIP names no zip: '$zip'"
  if [ ! -d "$work/zip" ]; then
    mkdir "$work/zip"
    unzip -q "$zip" -d "$work/zip" || fail "cannot unpack $zip"
  fi
  echo "$work/zip/$(zip_folder "$zip")"
}

# As expect_exit_zero, and then waits until Wine has let go of the program,
# in a prefix of the case's own (own_prefix): its server ends a moment after
# the prefix's last process, and a program started meanwhile may find it
# going away.
expect_let_go() {
  expect_exit_zero
  wineserver -w
}

# Runs a program under Wine, and fails if it has not ended within $1
# seconds: a silent install must never wait for a person. Returns the
# program's exit code.
within() {
  local seconds=$1 status=0
  shift
  timeout "$seconds" wine "$@" >>"$work/wine.log" 2>&1 || status=$?
  [ "$status" -ne 124 ] || fail "wine $* had not ended after $seconds s: $(tail -n 5 "$work/wine.log")"
  return "$status"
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
  local setup=$program zip=${ZORBELINGE_ZIP:-} top version dir menu exe key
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
  expect_key_values "$key" DisplayName=Zorbelinge "DisplayVersion=$version" "Publisher=$publisher" \
    'UninstallString="C:\Program Files\Zorbelinge\Uninstall.exe"' "DisplayIcon=$exe"

  program='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Zorbelinge\Zorbelinge.lnk'
  start
  use_a_row
  click BitBtn1
  expect_let_go

  wine 'C:\Program Files\Zorbelinge\Uninstall.exe' /S >"$work/uninstall.log" 2>&1 ||
    fail "the uninstaller ended with exit code $?: $(cat "$work/uninstall.log")"
  # The uninstaller goes on in a copy of itself in the temp folder, and the
  # first one returns at once: wait for the prefix's programs to end.
  wineserver -w
  files_of_drive_c >"$work/after"
  # Nothing new is left but that copy, which Windows removes at its next start.
  LC_ALL=C comm -13 "$work/before" "$work/after" | grep -v "^$(temp_folder)/" >"$work/left"
  [ ! -s "$work/left" ] || fail "the uninstaller left $(cat "$work/left")"
  for key in "$key" 'HKLM\Software\The Zorbelinge developers'; do
    if wine reg query "$key" >/dev/null 2>&1; then
      fail "the uninstaller left the registry key $key"
    fi
  done
}

# The installer where an earlier install is not as it left it, silently as
# a school's software distribution runs it: it never waits for a person,
# and ends within seconds. Installed into another folder first, then into
# the default one, it takes the first install away wholly, wherever it was
# (the school's folder it was in stays); with the uninstaller of the earlier
# install deleted, or its folder and files read-only, it installs over it;
# while the program is running, it changes nothing, ends with exit code 2
# and says why in %TEMP%\zorbelinge-setup.log.
case_setup-broken() {
  local folder dir elsewhere log status
  require unzip
  folder=$(unpacked_zip)
  own_prefix
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
  # /D= must reach the installer without quotes, blanks and all, as cmd
  # passes a command line on.
  cp "$program" "$(drive_c)/setup.exe"
  mkdir -p "$(drive_c)/Pro gramme"
  files_of_drive_c >"$work/before"
  dir="$(drive_c)/Program Files/Zorbelinge"
  elsewhere="$(drive_c)/Pro gramme/Zor belinge Ä"
  log="$(drive_c)/$(temp_folder)/zorbelinge-setup.log"

  within 30 cmd /c 'C:\setup.exe /S /D=C:\Pro gramme\Zor belinge Ä' ||
    fail "the install into C:\\Pro gramme ended with exit code $?"
  [ -f "$elsewhere/zorbelinge.exe" ] || fail "nothing installed into C:\\Pro gramme\\Zor belinge Ä"
  within 30 'C:\setup.exe' /S || fail "the install over it into Program Files ended with exit code $?"
  [ ! -e "$elsewhere" ] || fail "the install in C:\\Pro gramme is still there: $(cd "$elsewhere" && find .)"
  [ "$(zorbelinge_entries | wc -l)" -eq 1 ] || fail "entries: $(zorbelinge_entries)"

  rm "$dir/Uninstall.exe"
  within 30 'C:\setup.exe' /S || fail "the install over one without its uninstaller ended with exit code $?"
  grep -q 'has no uninstaller: installing over it' "$log" || fail "the setup log does not say so: $(cat "$log")"
  [ -f "$dir/Uninstall.exe" ] || fail "no uninstaller after installing over the broken install"

  chmod -R a-w "$dir"
  within 30 'C:\setup.exe' /S || fail "the install over a read-only one ended with exit code $?"
  diff -r -x Uninstall.exe "$folder" "$dir" >"$work/diff" ||
    fail "the files installed over the read-only ones are not the zip's: $(cat "$work/diff")"

  # A pupil has the program open while the school installs it again.
  program='C:\Program Files\Zorbelinge\zorbelinge.exe'
  start
  status=0
  within 30 'C:\setup.exe' /S || status=$?
  [ "$status" -eq 2 ] || fail "the install over the running program ended with exit code $status, not 2"
  grep -q 'zorbelinge.exe is in use (is the program running?)' "$log" ||
    fail "the setup log does not say why it failed: $(cat "$log")"
  diff -r -x Uninstall.exe "$folder" "$dir" >"$work/diff" &&
    [ "$(zorbelinge_entries | wc -l)" -eq 1 ] || fail "the failed install changed the install: $(cat "$work/diff")"
  click BitBtn1
  expect_let_go

  within 30 'C:\Program Files\Zorbelinge\Uninstall.exe' /S || fail "the uninstaller ended with exit code $?"
  wineserver -w
  files_of_drive_c >"$work/after"
  LC_ALL=C comm -13 "$work/before" "$work/after" | grep -v "^$(temp_folder)\(/\|\$\)" >"$work/left"
  [ ! -s "$work/left" ] || fail "left behind: $(cat "$work/left")"
}

# --- The MSI ------------------------------------------------------------------

# msiexec as a school's software distribution runs it: without a window
# (/qn), with a verbose log (/l*v) into $work/NAME.log, within 60 s. Returns
# msiexec's exit code, of which Wine hands on the last 8 bits (1603, "the
# install failed", as 67).
msiexec_quiet() {
  local log=$work/$1.log
  shift
  within 60 msiexec "$@" /qn /l*v "$(winepath -w "$log")"
}

# Why the run of msiexec_quiet named $1 failed, as far as Wine and the
# install log say.
msiexec_said() {
  echo "wine: $(tail -n 3 "$work/wine.log" | tr '\n' ' ')"
  echo "the log: $(tr -d '\r' <"$work/$1.log" 2>/dev/null | grep -E 'Note: 1: |Return value 3|rror' | tail -n 5 | tr '\n' ' ')"
}

# A property in the Property table of the MSI $1.
msi_property() {
  msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}

# A property's last value in the install log $work/$1.log.
logged_property() {
  tr -d '\r' <"$work/$1.log" | sed -n "s/^Property(S): $2 = //p" | tail -n 1
}

# A GUID as Windows Installer writes it into the names of its registry keys.
packed_guid() {
  local hex=${1//[\{\}-]/} packed i
  packed=$(rev <<<"${hex:0:8}")$(rev <<<"${hex:8:4}")$(rev <<<"${hex:12:4}")
  for ((i = 16; i < 32; i += 2)); do
    packed+=${hex:i+1:1}${hex:i:1}
  done
  echo "$packed"
}

# The MSI as Group Policy, Intune or Configuration Manager install it: for
# all users, silently (/qn), with a log (/l*v). It installs the zip's files
# and no more into Program Files, a Start-menu entry that starts the
# program, and an entry in "Apps and features" under the product code with
# the publisher, the version, the size and the program's icon. The program
# starts from the Start-menu entry and works. The same MSI again repairs
# what is installed (Wine's msiexec would repair then anyway: what makes
# Windows' do it is in msi_tables.sh). Uninstalled silently by its product
# code, as
# Configuration Manager does, it leaves no file and no key behind.
case_msi-silent() {
  local msi=$program folder dir code upgrade_code version packed menu exe icon
  require unzip msiinfo
  folder=$(unpacked_zip)
  code=$(msi_property "$msi" ProductCode)
  upgrade_code=$(msi_property "$msi" UpgradeCode)
  version=$(msi_property "$msi" ProductVersion)
  packed=$(packed_guid "$code")
  own_prefix
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
  files_of_drive_c >"$work/before"

  msiexec_quiet install /i "$(winepath -w "$msi")" || fail "msiexec /i ended with exit code $?: $(msiexec_said install)"
  dir="$(drive_c)/Program Files/Zorbelinge"
  exe='C:\Program Files\Zorbelinge\zorbelinge.exe'
  diff -r "$folder" "$dir" >"$work/diff" || fail "the installed files are not the zip's: $(cat "$work/diff")"
  expect_key_values "$uninstall_keys\\$code" DisplayName=Zorbelinge "DisplayVersion=$version" \
    "Publisher=$publisher" "UninstallString=MsiExec.exe /X$code" "Size=$(msi_property "$msi" ARPSIZE)"
  # "Apps and features" shows the icon Windows Installer keeps of the
  # package (ARPPRODUCTICON): the program's.
  expect_key_values "HKLM\\Software\\Classes\\Installer\\Products\\$packed" ProductName=Zorbelinge
  icon=$(awk '$1 == "ProductIcon" { sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print }' "$work/key")
  cmp -s "$(winepath -u "$icon")" "$here/../../resources/zorbelinge.ico" ||
    fail "the entry's icon '$icon' is not resources/zorbelinge.ico"

  # Where the Start menu is as the install saw it: Wine takes the user's,
  # also for all users, where Windows takes the one in ProgramData.
  menu=$(logged_property install ProgramMenuFolder)
  [ -n "$menu" ] || fail "the install log names no ProgramMenuFolder"
  python3 "$here/lnk.py" "$(winepath -u "${menu}Zorbelinge.lnk")" >"$work/lnk" ||
    fail "no Start-menu entry ${menu}Zorbelinge.lnk"
  grep -qxF "target=$exe" "$work/lnk" || fail "the Start-menu entry does not start $exe: $(cat "$work/lnk")"
  program="${menu}Zorbelinge.lnk"
  start
  use_a_row
  click BitBtn1
  expect_let_go

  rm "$dir/zorbelinge.exe"
  msiexec_quiet repair /i "$(winepath -w "$msi")" || fail "the same MSI again ended with exit code $?: $(msiexec_said repair)"
  cmp -s "$folder/zorbelinge.exe" "$dir/zorbelinge.exe" || fail "the same MSI again did not bring zorbelinge.exe back"
  [ "$(zorbelinge_entries | wc -l)" -eq 1 ] || fail "entries after installing again: $(zorbelinge_entries)"

  msiexec_quiet uninstall /x "$code" || fail "msiexec /x $code ended with exit code $?: $(msiexec_said uninstall)"
  wineserver -w
  files_of_drive_c >"$work/after"
  # Windows Installer's own folder stays, empty.
  LC_ALL=C comm -13 "$work/before" "$work/after" | grep -v -e "^$(temp_folder)/" -e '^\./windows/Installer$' \
    >"$work/left"
  [ ! -s "$work/left" ] || fail "the uninstall left $(cat "$work/left")"
  if grep -i -e "${code//[\{\}]/}" -e "$packed" -e "$(packed_guid "$upgrade_code")" "$WINEPREFIX"/*.reg >"$work/keys"; then
    fail "the uninstall left registry keys: $(cat "$work/keys")"
  fi
}

# A newer MSI replaces an older one in place (major upgrade), also where the
# older one's folder is read-only and its cached package gone; an older one
# over a newer is refused (msiexec's 1603) and changes nothing. Each version
# has a product code of its own, and one entry is left: the newer one's.
case_msi-upgrade() {
  local msi=$program folder dir higher version higher_version old_code new_code status
  require unzip msiinfo cmake
  [ -f "${ZORBELINGE_MSI_SCRIPT:-}" ] || fail "ZORBELINGE_MSI_SCRIPT names no msi.cmake: '${ZORBELINGE_MSI_SCRIPT:-}'"
  folder=$(unpacked_zip)
  version=$(msi_property "$msi" ProductVersion)
  higher_version=${version%.*}.$((${version##*.} + 1))
  higher=$work/higher.msi
  cmake "-Dstaged=$folder" "-Dmsi=$higher" "-Dversion=$higher_version" -P "$ZORBELINGE_MSI_SCRIPT" \
    >"$work/msi.log" 2>&1 || fail "cannot make an MSI of version $higher_version: $(cat "$work/msi.log")"
  old_code=$(msi_property "$msi" ProductCode)
  new_code=$(msi_property "$higher" ProductCode)
  [ "$old_code" != "$new_code" ] || fail "versions $version and $higher_version have one product code, $old_code"
  own_prefix
  dir="$(drive_c)/Program Files/Zorbelinge"

  msiexec_quiet older /i "$(winepath -w "$msi")" || fail "msiexec /i of $version ended with exit code $?"
  chmod -R a-w "$dir"
  rm -f "$(drive_c)"/windows/Installer/*.msi
  msiexec_quiet newer /i "$(winepath -w "$higher")" || fail "msiexec /i of $higher_version ended with exit code $?"
  [ "$(zorbelinge_entries)" = "HKEY_LOCAL_MACHINE${uninstall_keys#HKLM}\\$new_code" ] ||
    fail "the entries after the upgrade are not $higher_version's alone: $(zorbelinge_entries)"
  expect_key_values "$uninstall_keys\\$new_code" "DisplayVersion=$higher_version"
  diff -r "$folder" "$dir" >"$work/diff" || fail "the upgraded files are not the zip's: $(cat "$work/diff")"

  status=0
  msiexec_quiet downgrade /i "$(winepath -w "$msi")" || status=$?
  [ "$status" -eq $((1603 % 256)) ] ||
    fail "version $version over $higher_version ended with exit code $status, not 1603 (its last 8 bits)"
  [ "$(zorbelinge_entries)" = "HKEY_LOCAL_MACHINE${uninstall_keys#HKLM}\\$new_code" ] ||
    fail "the refused downgrade changed the entries: $(zorbelinge_entries)"
}

# With a certificate given, the packages are made signed: zorbelinge.exe
# (in the zip and the installer), the installer, its uninstaller and the
# MSI carry SHA-256 Authenticode signatures that osslsigncode verifies
# against the certificate's authority, a throw-away one made here; a file
# changed after signing fails that check. The password reaches the signing
# through a file, and shows in no output.
case_signed() {
  local package_script=$program pki=$work/pki into=$work/signed password file middle byte status
  require openssl osslsigncode unzip cmake
  mkdir -p "$pki" "$into"
  password="pw-$RANDOM-$RANDOM"
  printf '%s\n' "$password" >"$pki/password"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.pem" -days 2 \
    -subj '/CN=Zorbelinge test authority' -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign >"$work/openssl.log" 2>&1 &&
    openssl req -newkey rsa:2048 -nodes -keyout "$pki/signer.key" -out "$pki/signer.csr" \
      -subj '/CN=Zorbelinge test signer' >>"$work/openssl.log" 2>&1 &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
      >"$pki/signer.ext" &&
    openssl x509 -req -in "$pki/signer.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial -days 2 \
      -extfile "$pki/signer.ext" -out "$pki/signer.pem" >>"$work/openssl.log" 2>&1 &&
    openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -out "$pki/signer.pfx" \
      -passout "file:$pki/password" >>"$work/openssl.log" 2>&1 ||
    fail "openssl could not make the certificates: $(cat "$work/openssl.log")"

  ZORBELINGE_SIGN_PFX=$pki/signer.pfx ZORBELINGE_SIGN_PASSWORD_FILE=$pki/password \
    cmake "-Dinto=$into" -P "$package_script" >"$work/package.log" 2>&1 ||
    fail "the signed packages were not made: $(tail -n 30 "$work/package.log")"
  # The password shows nowhere: not in the output, nor in what cpack and
  # makensis leave (their logs, the files they made).
  if grep -rlF "$password" "$work/package.log" "$into" >"$work/leaks"; then
    fail "the password shows in $(cat "$work/leaks")"
  fi

  mkdir "$work/files"
  unzip -q -j "$into"/*.zip '*/zorbelinge.exe' -d "$work/files" || fail "no zorbelinge.exe in the signed zip"
  cp "$into"/*-setup.exe "$into"/*.msi "$work/files/"
  # The uninstaller, as the signed installer writes it.
  own_prefix
  within 60 "$(winepath -w "$(ls "$into"/*-setup.exe)")" /S || fail "the signed installer ended with exit code $?"
  cp "$(drive_c)/Program Files/Zorbelinge/Uninstall.exe" "$work/files/" ||
    fail "the signed installer installed no Uninstall.exe"

  for file in "$work"/files/*; do
    osslsigncode verify -CAfile "$pki/ca.pem" -in "$file" >"$work/verify.log" 2>&1 ||
      fail "$(basename "$file") is not signed by the test certificate: $(tail -n 15 "$work/verify.log")"
    grep -q 'Zorbelinge test signer' "$work/verify.log" ||
      fail "$(basename "$file") is signed by someone else: $(cat "$work/verify.log")"
    # One byte in the middle of the file, changed.
    cp "$file" "$work/changed"
    middle=$(($(stat -c %s "$file") / 2))
    byte=$(od -An -tu1 -j "$middle" -N 1 "$file" | tr -d ' ')
    printf "\\$(printf %o $((byte ^ 1)))" | dd of="$work/changed" bs=1 seek="$middle" conv=notrunc 2>/dev/null
    status=0
    osslsigncode verify -CAfile "$pki/ca.pem" -in "$work/changed" >"$work/verify.log" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "$(basename "$file") changed after signing still passes the check"
  done
}

[ "${1:-}" = --list ] || {
  command -v wine >/dev/null 2>&1 || { echo "skipped: wine is not installed"; exit 77; }
  [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/.zorbelinge-ready" ] ||
    { echo "skipped: no Wine prefix made ready (run scripts/windows --test)"; exit 77; }
}
run_case "$@"
