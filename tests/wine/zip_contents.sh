#!/usr/bin/env bash
# The portable zip holds exactly what the program needs to start on Windows,
# and the licences of all of it:
#
#  - one folder, zorbelinge-<version>, as the zip's name says;
#  - zorbelinge.exe, and the two plugins Qt loads from beside it:
#    platforms\qwindows.dll and the Windows style in styles\ (STYLE_DLL:
#    qwindowsvistastyle.dll, or from Qt 6.7 on qmodernwindowsstyle.dll);
#  - every DLL these import, directly or through other DLLs, that is not
#    Windows' own, beside zorbelinge.exe where Windows looks for it;
#  - LICENSE, README.txt (which tells how to start the debug log), and for
#    each DLL the text of its licence under licenses\;
#  - nothing else: a DLL or plugin that nothing loads is one too many.
#
#   zip_contents.sh check ZIP STYLE_DLL    checks the zip
#   zip_contents.sh faults ZIP STYLE_DLL   checks that the check fails on copies of the
#                                zip with one fault each (a DLL or plugin
#                                missing or too many, a licence missing)
#
# The imports are read with MinGW's objdump. A DLL is Windows' own where the
# system folder of the Wine prefix that WINEPREFIX names has it, or where
# its name is an API set's (api-ms-win-*, ext-ms-win-*), which Windows'
# loader resolves itself. Exits 77 (skipped) without a prepared prefix.
set -u

here=$(dirname "$0")
# The file of the Windows style's plugin, as this Qt names it.
style_dll=$(tr '[:upper:]' '[:lower:]' <<<"${3:-}")
source "$here/../harness.sh"
require unzip zip x86_64-w64-mingw32-objdump
[ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/.zorbelinge-ready" ] ||
  skip "no Wine prefix made ready (run scripts/windows --test)"
# Windows' own DLLs, by their names in lower case.
declare -A windows_dlls=()
while read -r dll; do
  windows_dlls[$dll]=1
done < <(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname '*.dll' -printf '%f\n' |
  tr '[:upper:]' '[:lower:]')

fail() {
  echo "FAIL: $*"
  exit 1
}

# Windows compares file names without case.
lower() {
  tr '[:upper:]' '[:lower:]' <<<"$1"
}

is_windows_dll() {
  case $1 in
    api-ms-win-* | ext-ms-win-*) return 0 ;;
  esac
  [ -n "${windows_dlls[$1]:-}" ]
}

# The licence text that must come with a file the program loads.
licence_of() {
  case $1 in
    zorbelinge.exe) echo LICENSE ;;
    qt6*.dll | platforms/*.dll | styles/*.dll) echo licenses/Qt/LGPL-3.0-only.txt ;;
    libstdc++-6.dll | libgcc_s_*.dll) echo licenses/GCC/GCC-exception-3.1.txt ;;
    libwinpthread-1.dll) echo licenses/winpthreads/copyright.txt ;;
  esac
}

check_zip() {
  local zip=$1 folder root names path file dll licence
  local -A in_zip=() needed=()
  local queue=() missing=() extra=()
  folder=$(basename "$zip" -win64.zip)
  names=$(unzip -Z1 "$zip") || fail "cannot read $zip"
  path=$(grep -v "^$folder/" <<<"$names")
  [ -z "$path" ] || fail "$zip holds more than the folder $folder: $path"
  root=$(mktemp -d -p "$work")
  unzip -q "$zip" -d "$root" || fail "cannot unpack $zip"
  root=$root/$folder
  while read -r path; do
    case $path in */) continue ;; esac # a folder's own entry
    in_zip[$(lower "${path#"$folder/"}")]=${path#"$folder/"}
  done <<<"$names"

  needed=([zorbelinge.exe]="the program" [platforms/qwindows.dll]="Qt's platform plugin for Windows"
    [styles/$style_dll]="Qt's style of the system's own controls")
  queue=("${!needed[@]}")
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${in_zip[$file]:-}" ] || continue # missing: said below
    while read -r dll; do
      dll=$(lower "$dll")
      [ -z "${needed[$dll]:-}" ] || continue
      is_windows_dll "$dll" && continue
      needed[$dll]="imported by ${in_zip[$file]}"
      queue+=("$dll")
    done < <(x86_64-w64-mingw32-objdump -p "$root/${in_zip[$file]}" | sed -n 's/^[[:space:]]*DLL Name: *//p' |
      tr -d '\r')
  done

  needed[license]="the program's licence"
  needed[readme.txt]="what the folder is"
  for file in "${!needed[@]}"; do
    case $file in
      *.exe | *.dll)
        licence=$(licence_of "$file")
        [ -n "$licence" ] || fail "no licence is known for ${in_zip[$file]:-$file}: add it to licence_of"
        needed[$(lower "$licence")]="the licence of ${in_zip[$file]:-$file}"
        ;;
    esac
  done
  for file in "${!needed[@]}"; do
    [ -n "${in_zip[$file]:-}" ] || missing+=("$file (${needed[$file]})")
  done
  for path in "${!in_zip[@]}"; do
    [ -n "${needed[$path]:-}" ] && continue
    case $path in
      licenses/*.dll | licenses/*.exe) ;;
      licenses/*) continue ;;
    esac
    extra+=("${in_zip[$path]}")
  done
  [ ${#missing[@]} -eq 0 ] || fail "$zip lacks $(printf '\n  %s' "${missing[@]}")"
  [ ${#extra[@]} -eq 0 ] || fail "$zip holds what the program does not load: $(printf '\n  %s' "${extra[@]}")"
  for path in --debug-log= zorbelinge_debuglog; do
    grep -q -- "$path" "$root/${in_zip[readme.txt]}" || fail "README.txt does not tell of $path"
  done
}

# Copies of the zip with one fault each, made by zip: "-NAME" deletes the
# folder's NAME, "+NAME" adds a copy of Qt6Core.dll as NAME.
faults=(
  "-Qt6Gui.dll"
  "-libwinpthread-1.dll"
  "-platforms/qwindows.dll"
  "-styles/$style_dll"
  "+Qt6Network.dll"
  "+imageformats/qjpeg.dll"
  "-licenses/Qt/LGPL-3.0-only.txt"
  "-licenses/GCC/GCC-exception-3.1.txt"
  "-README.txt"
)

check_faults() {
  local zip=$1 folder fault name copy made caught=0
  folder=$(basename "$zip" -win64.zip)
  for fault in "${faults[@]}"; do
    name=${fault:1}
    made=$(mktemp -d -p "$work")
    copy=$made/$folder-win64.zip
    cp "$zip" "$copy"
    if [ "${fault:0:1}" = - ]; then
      zip -q -d "$copy" "$folder/$name" || fail "cannot delete $name from a copy of $zip"
    else
      mkdir -p "$made/$folder/$(dirname "$name")"
      unzip -q -p "$zip" "$folder/Qt6Core.dll" >"$made/$folder/$name"
      (cd "$made" && zip -q "$copy" "$folder/$name") || fail "cannot add $name to a copy of $zip"
    fi
    if (check_zip "$copy") >"$made/out" 2>&1; then
      echo "FAIL: the check passes a zip with $fault"
      caught=1
    else
      echo "caught $fault: $(head -n 3 "$made/out" | tr '\n' ' ')"
    fi
  done
  return $caught
}

case "${1:-}/${style_dll:+style}" in
  check/style) check_zip "$2" && echo "ok: $2 holds what the program needs" ;;
  faults/style) check_zip "$2" && check_faults "$2" ;;
  *)
    echo "usage: zip_contents.sh check|faults ZIP STYLE_DLL" >&2
    exit 2
    ;;
esac
