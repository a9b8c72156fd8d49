# Sourced by the scripts that build something once into the cache outside
# the tree (Qt for Windows, Qt for the browser) and find it there later.

# The cache's root: ~/.cache/zorbelinge, or $ZORBELINGE_CACHE.
cache_root() {
  local home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
  echo "${ZORBELINGE_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/zorbelinge}"
}

# cache_build_once PREFIX WHAT COMMAND [ARGS...]
#
# Makes PREFIX, a folder in the cache, by running COMMAND ARGS with WORK set
# to a scratch folder of its own, unless PREFIX is already complete. One
# build into the cache at a time: the build holds a lock on a file in the
# cache's root, and a second run (another checkout, or scripts/test beside
# scripts/windows) waits for it and then finds PREFIX complete. PREFIX counts
# as complete only once COMMAND has succeeded. A build that was killed or
# failed is started afresh by the next run, unless COMMAND had marked its
# scratch folder as one to go on with (a file `.resume` in WORK): then the
# folder is kept, and COMMAND finds in it what it had done. COMMAND returns
# non-zero when any of its steps fails (a caller's `set -e` does not reach
# into it).
cache_build_once() {
  local prefix=$1 what=$2 root lock status=0
  shift 2
  [ -f "$prefix/.complete" ] && return 0
  root=$(dirname "$prefix")
  mkdir -p "$root"
  exec {lock}>>"$root/.lock"
  if ! flock -n "$lock"; then
    echo "Waiting for another build into $root to finish"
    # ...or for PREFIX: the other build may be making it, and then go on to
    # something else.
    until flock -n "$lock"; do
      if [ -f "$prefix/.complete" ]; then
        exec {lock}>&-
        return 0
      fi
      sleep 2
    done
  fi
  if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix"
    if [ -f "$prefix.work/.resume" ]; then
      echo "Going on with the build of $what left in $prefix.work"
    else
      echo "Building $what into $prefix (once)"
      rm -rf "$prefix.work"
      mkdir -p "$prefix.work"
    fi
    (
      WORK=$prefix.work
      "$@"
    ) || status=$?
    [ "$status" -ne 0 ] || [ -d "$prefix" ] || status=1
    if [ "$status" -eq 0 ]; then
      touch "$prefix/.complete"
      rm -rf "$prefix.work"
    fi
  fi
  exec {lock}>&-
  return "$status"
}

# configure_with_qt PRESET TREE PREFIX [ARGS...]
#
# Configures PRESET into its build tree TREE (with ARGS), with the Qt
# installed in PREFIX: afresh where TREE was configured with another Qt (one
# the cache made before a new revision of its build, say), which CMake would
# otherwise keep, as it keeps every package it has found once.
configure_with_qt() {
  local preset=$1 tree=$2 prefix=$3 fresh=()
  shift 3
  if [ -f "$tree/CMakeCache.txt" ] && ! grep -qxF "Qt6_DIR:PATH=$prefix/lib/cmake/Qt6" "$tree/CMakeCache.txt"; then
    echo "$tree was configured with another Qt: configuring it afresh"
    fresh=(--fresh)
  fi
  cmake --preset "$preset" "${fresh[@]}" "$@" >/dev/null
}
