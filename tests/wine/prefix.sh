# Sourced by what drives the Windows program under Wine in an X server of its
# own (wine_test.sh, bench/paste_dialog.sh), after harness.sh.
#
# Wine draws its windows on the display its desktop process came up with,
# so each case runs in a prefix of its own on its own X server: a copy of the
# prepared one, made of hard links, whose server ends with the case. The
# registry files are copied whole: Wine writes a registry file that has more
# than one link into that file itself, which would hand what a case leaves
# in the registry (an installed program, say) to every other prefix.
own_prefix() {
  local file
  if [ "${WINEPREFIX:-}" != "$work/prefix" ]; then
    cp -al "$WINEPREFIX" "$work/prefix"
    for file in "$work/prefix"/*.reg; do
      cp -p "$file" "$file.own" && mv "$file.own" "$file"
    done
    export WINEPREFIX=$work/prefix
    at_exit+=("wineserver -k")
  fi
}

# Sets the screen resolution Wine's programs see in the prefix, in dots per
# inch: 96 is Windows' 100 %, 192 its 200 %.
prefix_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
