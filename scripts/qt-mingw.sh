# Sourced by scripts/windows: Qt for 64-bit Windows, cross-built once with
# MinGW-w64 from Debian's own source of the Qt that this machine has, and
# kept in a cache outside the tree. A later run finds it there in a moment.
#
# Only what the program and its tests use is built: Core, Gui, Widgets and
# Test, the windows and offscreen platforms, the Windows styles. Qt's own
# tools (moc, uic, rcc) are this machine's.

source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

# The version of Debian's Qt on this machine, which the cross-built one matches
# (its moc and uic generate the program's code for both).
qt_mingw_source_version() {
  dpkg-query -W -f='${source:Version}' qt6-base-dev
}

# Prints the folder the cross-built Qt is installed in: one per Qt version
# and compiler version, so that an upgrade of either builds a new one.
qt_mingw_prefix() {
  local compiler
  compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
  echo "$(cache_root)/qt-$(qt_mingw_source_version)-mingw-w64-gcc-$compiler"
}

# Downloads Debian's source package of qt6-base into $1 and unpacks it.
# apt is pointed at a private copy of this machine's own sources, with
# "deb-src" for "deb", and a private package list: the system's apt settings
# stay as they are, and no host is named here.
qt_mingw_fetch_source() {
  local into=$1 apt=$1/apt file
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" || return 1
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
  done
  for file in /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$apt/sources.list.d/$(basename "$file")"
  done
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)" -q)
  apt-get "${options[@]}" update >/dev/null || return 1
  (cd "$into" && apt-get "${options[@]}" source --download-only "qt6-base=$(qt_mingw_source_version)" >/dev/null) ||
    return 1
  dpkg-source --no-check -x "$into"/qt6-base_*.dsc "$into/qtbase" >"$into/unpack.log" 2>&1 ||
    { cat "$into/unpack.log" >&2; return 1; }
}

# dpkg-source has applied Debian's own patches, its security fixes among
# them. One more is needed for the set of features built here.
qt_mingw_patch_source() {
  local src=$1
  # Qt 6.4's windows platform plugin asks for the DirectWrite font database
  # whenever DirectWrite 3 is there, but QtGui compiles that database only
  # together with Direct2D, which is left out here.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp" &&
    grep -q "QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)" "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
}

qt_mingw_build() {
  local src=$1 build=$2 prefix=$3 toolchain=$4
  cmake -G Ninja -S "$src" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_glib=OFF -DFEATURE_libudev=OFF \
    -DFEATURE_reduce_relocations=OFF >"$build.configure.log" 2>&1 ||
    {
      tail -40 "$build.configure.log" >&2
      return 1
    }
  cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || {
    tail -40 "$build.build.log" >&2
    return 1
  }
  cmake --install "$build" >/dev/null
  qt_mingw_keep_licences "$src" "$prefix"
}

# What whoever hands Qt on must hand on with it: Qt's licence texts, the
# licences of the libraries built into it, and Debian's record of who holds
# which copyright. Kept beside the libraries, as the sources are not.
qt_mingw_keep_licences() {
  local src=$1 into=$2/share/licenses/qtbase
  mkdir -p "$into"
  cp -r "$src/LICENSES" "$into/"
  cp "$src/debian/copyright" "$into/copyright"
  (cd "$src" && find src/3rdparty \( -iname 'LICENSE*' -o -iname 'LICENCE*' -o -iname 'COPYING*' -o -name qt_attribution.json \) \
    -type f -print0 | xargs -0 cp --parents -t "$into")
}

# Sets QT_MINGW to the cross-built Qt, building it first where the cache has
# none. $1: the toolchain file.
ensure_qt_mingw() {
  local toolchain=$1
  QT_MINGW=$(qt_mingw_prefix)
  cache_build_once "$QT_MINGW" "Qt $(qt_mingw_source_version) for Windows (25 to 45 minutes on 2 cores)" \
    qt_mingw_make "$QT_MINGW" "$toolchain"
}

# Fetches, patches and builds Qt into $1, in $WORK.
qt_mingw_make() {
  local prefix=$1 toolchain=$2
  qt_mingw_fetch_source "$WORK" &&
    qt_mingw_patch_source "$WORK/qtbase" &&
    qt_mingw_build "$WORK/qtbase" "$WORK/build" "$prefix" "$toolchain"
}
