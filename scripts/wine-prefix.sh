# Sourced by the scripts that run Windows programs under Wine: a prefix of
# their own, made once and kept, with its server up for as long as they run.

# Makes (where missing) and starts the prefix in $1, and exports WINEPREFIX.
start_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/.zorbelinge-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # A bare prefix has neither Arial nor Tahoma, and Qt would fall back to
    # a serif font: Liberation Sans has their metrics.
    local font
    for font in Arial Tahoma; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d 'Liberation Sans' /f \
        >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.zorbelinge-ready"
  fi
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 || true
}

stop_wine_prefix() {
  wineserver -k 2>/dev/null || true
}
