# Sourced by the scripts that build Qt from Debian's own source of the Qt
# that this machine has (scripts/qt-mingw.sh for Windows, scripts/qt-wasm.sh
# for the browser): what they share, the source and the changes to it, the
# licences and the parts of Qt the program does without.

source "$(dirname "${BASH_SOURCE[0]}")/cache.sh"

# The version of Debian's Qt on this machine, which the built ones match
# (its moc and uic generate the program's code for all of them).
qt_source_version() {
  dpkg-query -W -f='${source:Version}' qt6-base-dev
}

# Downloads Debian's source package of qt6-base into $1 and unpacks it into
# $1/qtbase, Debian's patches applied (its security fixes among them).
# apt is pointed at a private copy of this machine's own sources, with
# "deb-src" for "deb", and a private package list: the system's apt settings
# stay as they are, and no host is named here.
qt_fetch_source() {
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
  (cd "$into" && apt-get "${options[@]}" source --download-only "qt6-base=$(qt_source_version)" >/dev/null) ||
    return 1
  dpkg-source --no-check -x "$into"/qt6-base_*.dsc "$into/qtbase" >"$into/unpack.log" 2>&1 ||
    { cat "$into/unpack.log" >&2; return 1; }
}

# qt_source_ready WORK BUILD: Debian's source of Qt in WORK/qtbase, fetched
# and patched for the build BUILD (qt_patch_source) once. A build of it that
# was stopped half-way goes on from where it was, with the same source and
# patches (Ninja builds again whatever it had not finished), rather than
# from the start (cache.sh).
qt_source_ready() {
  local work=$1 build=$2
  [ -f "$work/.resume" ] && return 0
  qt_fetch_source "$work" && qt_patch_source "$work/qtbase" "$build" && touch "$work/.resume"
}

# Every change to Qt's source is a patch file there, listed in its series
# with the builds and the versions of Qt it is for.
qt_patches_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/qt-patches" && pwd)

# qt_source_minor SRC: the version of Qt's source in SRC, as major.minor.
qt_source_minor() {
  sed -n 's/^set(QT_REPO_MODULE_VERSION "\([0-9]*\.[0-9]*\)\.[0-9]*")$/\1/p' "$1/.cmake.conf"
}

# qt_patches BUILD VERSION: the patches (paths in qt-patches/) that the
# build BUILD (mingw, wasm) of Qt VERSION (major.minor) takes, in order.
qt_patches() {
  local build=$1 version=$2 patch versions
  while read -r patch versions; do
    case $patch in
      common/* | "$build"/*) if [[ " $versions " == *" $version "* ]]; then echo "$patch"; fi ;;
    esac
  done <"$qt_patches_dir/series"
}

# qt_patch_source SRC BUILD: applies to Qt's source in SRC the patches that
# the build BUILD takes for the source's version. A patch that does not
# apply, exactly, stops it with the patch's name and what failed, before
# any of its files is changed; so does a version that the series names no
# patch for.
qt_patch_source() {
  local src=$1 build=$2 version patch output patches=()
  version=$(qt_source_minor "$src")
  mapfile -t patches < <(qt_patches "$build" "$version")
  if [ ${#patches[@]} -eq 0 ]; then
    echo "scripts/qt-patches/series names no patches for Qt ${version:-(no version found in $src)}:" \
      "go through them for this version first" >&2
    return 1
  fi
  for patch in "${patches[@]}"; do
    output=$(patch -d "$src" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch --dry-run <"$qt_patches_dir/$patch" 2>&1) &&
      output=$(patch -d "$src" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch <"$qt_patches_dir/$patch" 2>&1) || {
      echo "scripts/qt-patches/$patch does not apply to Qt $version's source:" >&2
      grep -v '^checking file \|^patching file ' <<<"$output" >&2
      return 1
    }
  done
}

# What both builds leave out: the modules and formats the program does not
# use, and the system's libraries, which neither target has (Qt's bundled
# copies stand in).
qt_common_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_widgets=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_sql_sqlite=OFF
  -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_glib=OFF -DFEATURE_libudev=OFF
  -DFEATURE_reduce_relocations=OFF
)

# qt_configure_and_build SRC BUILD PREFIX [CMAKE OPTIONS...]: configures
# Qt from SRC in BUILD with the common options and the given ones, builds
# it and installs it into PREFIX. Each step's output goes to a log beside
# BUILD, whose end is shown when the step fails.
qt_configure_and_build() {
  local src=$1 build=$2 prefix=$3
  shift 3
  cmake -G Ninja -S "$src" -B "$build" -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_common_options[@]}" "$@" \
    >"$build.configure.log" 2>&1 || {
    tail -40 "$build.configure.log" >&2
    return 1
  }
  cmake --build "$build" -j"$(nproc)" >"$build.build.log" 2>&1 || {
    tail -40 "$build.build.log" >&2
    return 1
  }
  cmake --install "$build" >/dev/null &&
    qt_keep_licences "$src" "$prefix"
}

# What whoever hands Qt on must hand on with it: Qt's licence texts, the
# licences of the libraries built into it, and Debian's record of who holds
# which copyright. Kept beside the libraries, as the sources are not.
qt_keep_licences() {
  local src=$1 into=$2/share/licenses/qtbase
  mkdir -p "$into"
  cp -r "$src/LICENSES" "$into/"
  cp "$src/debian/copyright" "$into/copyright"
  (cd "$src" && find src/3rdparty \( -iname 'LICENSE*' -o -iname 'LICENCE*' -o -iname 'COPYING*' -o -name qt_attribution.json \) \
    -type f -print0 | xargs -0 cp --parents -t "$into")
}
