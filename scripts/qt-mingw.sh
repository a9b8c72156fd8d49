# Sourced by scripts/windows: Qt for 64-bit Windows, cross-built once with
# MinGW-w64 from Debian's own source of the Qt that this machine has, and
# kept in a cache outside the tree. A later run finds it there in a moment.
#
# Only what the program and its tests use is built: Core, Gui, Widgets and
# Test, the windows and offscreen platforms, the Windows styles. Qt's own
# tools (moc, uic, rcc) are this machine's.

source "$(dirname "${BASH_SOURCE[0]}")/qt-source.sh"

# The build's own revision: raised whenever the options below or the
# patched source (scripts/qt-patches/: common/ and mingw/) change, so that a
# Qt built before is not taken for this one (not where the patched source
# stays the same bytes).
qt_mingw_revision=2

# Prints the folder the cross-built Qt is installed in: one per Qt version,
# compiler version and revision, so that a change of any builds a new one.
qt_mingw_prefix() {
  local compiler
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
  echo "$(cache_root)/qt-$(qt_source_version)-mingw-w64-gcc-$compiler-r$qt_mingw_revision"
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

# Fetches, patches (scripts/qt-patches/series: for Qt for Windows, the
# line edit's change and what the features built here need) and builds Qt
# into $1, in $WORK.
qt_mingw_make() {
  local prefix=$1 toolchain=$2
  qt_source_ready "$WORK" mingw &&
    qt_mingw_build "$WORK/qtbase" "$WORK/build" "$prefix" "$toolchain"
}
