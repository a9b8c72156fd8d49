# Sourced by scripts/windows: Qt for 64-bit Windows, cross-built once with
# MinGW-w64 from Debian's own source of the Qt that this machine has, and
# kept in a cache outside the tree. A later run finds it there in a moment.
#
# Only what the program and its tests use is built: Core, Gui, Widgets and
# Test, the windows and offscreen platforms, the Windows styles. Qt's own
# tools (moc, uic, rcc) are this machine's.

source "$(dirname "${BASH_SOURCE[0]}")/qt-source.sh"

# The build's own revision: raised whenever the patches or the options below
# change, so that a Qt built before is not taken for this one. (Not for the
# font loader's patch below, which leaves Qt 6.4's source as it was.)
qt_mingw_revision=2

# Prints the folder the cross-built Qt is installed in: one per Qt version,
# compiler version and revision, so that a change of any builds a new one.
qt_mingw_prefix() {
  local compiler
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
  echo "$(cache_root)/qt-$(qt_source_version)-mingw-w64-gcc-$compiler-r$qt_mingw_revision"
}

# dpkg-source has applied Debian's own patches, its security fixes among
# them. Three more: two for the set of features built here (Direct2D left
# out), one for long texts.
qt_mingw_patch_source() {
  local src=$1
  # Long texts in a line edit (qt-source.sh).
  qt_patch_line_edit "$src" || return 1
  # Qt 6.4's windows platform plugin asks for the DirectWrite font database
  # whenever DirectWrite 3 is there, but QtGui compiles that database only
  # together with Direct2D, which is left out here.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp" &&
    grep -q "QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)" "$src/src/plugins/platforms/windows/qwindowsintegration.cpp" &&
    qt_mingw_patch_font_loader "$src"
}

# Qt 6.8's font database keeps a loader of font files for DirectWrite, a
# class it defines only together with Direct2D: without Direct2D, QtGui
# does not compile. The loader is kept only where it is defined. (Qt 6.4
# has no such loader: its source is left as it is.)
qt_mingw_patch_font_loader() {
  local dir=$1/src/gui/text/windows guard='#if QT_CONFIG(directwrite) && QT_CONFIG(direct2d)'
  grep -q m_fontFileLoader "$dir/qwindowsfontdatabasebase_p.h" || return 0
  perl -0pi -e 's/#if QT_CONFIG\(directwrite\)(\n\s*mutable std::unique_ptr<QCustomFontFileLoader>)/#if QT_CONFIG(directwrite) && QT_CONFIG(direct2d)$1/' \
    "$dir/qwindowsfontdatabasebase_p.h" &&
    perl -0pi -e 's/#if QT_CONFIG\(directwrite\)(\n\s*m_fontFileLoader\.reset\(nullptr\);)/#if QT_CONFIG(directwrite) && QT_CONFIG(direct2d)$1/' \
      "$dir/qwindowsfontdatabasebase.cpp" &&
    [ "$(grep -B1 'std::unique_ptr<QCustomFontFileLoader>' "$dir/qwindowsfontdatabasebase_p.h" | head -n 1)" = "$guard" ] &&
    [ "$(grep -B1 'm_fontFileLoader.reset(nullptr)' "$dir/qwindowsfontdatabasebase.cpp" | head -n 1)" = "$guard" ]
}

# Shared libraries, the Test module for the tests under Wine, no OpenGL,
# and no Direct2D (GDI and the raster engine paint the window).
qt_mingw_build() {
  local src=$1 build=$2 prefix=$3 toolchain=$4
  qt_configure_and_build "$src" "$build" "$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DBUILD_SHARED_LIBS=ON -DFEATURE_testlib=ON -DINPUT_opengl=no -DFEATURE_direct2d=OFF
}

# Sets QT_MINGW to the cross-built Qt, building it first where the cache has
# none. $1: the toolchain file.
ensure_qt_mingw() {
  local toolchain=$1
  QT_MINGW=$(qt_mingw_prefix)
  cache_build_once "$QT_MINGW" "Qt $(qt_source_version) for Windows (25 to 45 minutes on 2 cores)" \
    qt_mingw_make "$QT_MINGW" "$toolchain"
}

# Fetches, patches and builds Qt into $1, in $WORK.
qt_mingw_make() {
  local prefix=$1 toolchain=$2
  qt_source_ready "$WORK" qt_mingw_patch_source &&
    qt_mingw_build "$WORK/qtbase" "$WORK/build" "$prefix" "$toolchain"
}
