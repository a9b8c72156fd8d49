# Sourced by the scripts that make Debian systems on this machine with
# debootstrap and work in them with chroot (scripts/trixie, scripts/package,
# scripts/pi): each system is made once into the cache and kept, brought up
# to date with apt at each later use, and made afresh where that fails. A
# system can also be used as the lower layer of an overlay, so that a build
# or a test starts from the system as made and leaves nothing in it.
#
# Needs root. Uses cache_root (scripts/cache.sh).

# The URI of the first "deb" source of this machine's apt that carries
# SUITE, in either format of sources file.
apt_uri_of_suite() {
  local suite=$1 file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" | awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }'
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    grep -v '^[[:space:]]*#' "$file" | awk -v suite="$suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = ""; enabled = 1
        for (i = 1; i <= NF; i++) {
          split($i, kv, ":[[:space:]]*")
          key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2)
          sub(/^[[:space:]]+/, "", value)
          if (key == "types") types = " " value " "
          else if (key == "uris") uris = value
          else if (key == "suites") suites = " " value " "
          else if (key == "enabled" && value ~ /^[Nn]o/) enabled = 0
        }
        if (enabled && types ~ / deb / && suites ~ (" " suite " ")) { split(uris, u, " "); print u[1]; exit }
      }'
  done
}

# Sets system_mirror and system_security: the mirror that this machine's own
# apt sources name for its Debian release (or $ZORBELINGE_DEBIAN_MIRROR),
# and its security mirror (none where the sources name none).
find_debian_mirror() {
  local host_codename
  host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  system_mirror=${ZORBELINGE_DEBIAN_MIRROR:-$(apt_uri_of_suite "$host_codename" | head -n 1)}
  system_security=$(apt_uri_of_suite "$host_codename-security" | head -n 1)
  if [ -z "$system_mirror" ]; then
    echo "This machine's apt sources name no Debian mirror for '$host_codename'; set ZORBELINGE_DEBIAN_MIRROR to one" >&2
    exit 1
  fi
}

# What a system has mounted from this machine. Nothing of a system is
# removed while one of them is there: they lead to this machine's own /dev
# and /sys.
mounts_in() {
  findmnt -rn -o TARGET | awk -v root="$1/" 'index($0, root) == 1 || $0 == substr(root, 1, length(root) - 1)' | sort -r
}
unmount_all() {
  local target
  while read -r target; do
    [ -n "$target" ] || continue
    umount "$target" 2>/dev/null || umount -l "$target"
  done < <(mounts_in "$1")
}
remove_system() {
  unmount_all "$1"
  if [ -n "$(mounts_in "$1")" ]; then
    echo "Could not unmount what $1 has mounted; it is left as it is" >&2
    exit 1
  fi
  rm -rf --one-file-system "$1"
}

# in_system DIR COMMAND...: runs COMMAND in the system DIR, with an
# environment of its own.
in_system() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# make_system DIR SUITE ARCH VARIANT [ARCHITECTURE...]
#
# Makes a Debian SUITE system for ARCH (amd64, arm64, armhf) into DIR with
# debootstrap's VARIANT (minbase; buildd, which adds build-essential), from
# the mirror find_debian_mirror found, with apt's sources of SUITE, its
# updates and its security fixes. Further ARCHITECTUREs are added to its
# dpkg, for a cross build's packages. Packages installed there start no
# services. Its log is DIR.log.
make_system() {
  local dir=$1 suite=$2 arch=$3 variant=$4 foreign
  shift 4
  echo "== Making a Debian $suite system for $arch in $dir from $system_mirror"
  remove_system "$dir"
  remove_system "$dir.work"
  debootstrap --arch="$arch" --variant="$variant" "$suite" "$dir.work" "$system_mirror" >"$dir.log" 2>&1 || {
    tail -20 "$dir.log" >&2
    echo "debootstrap failed (the whole log: $dir.log)" >&2
    return 1
  }
  unmount_all "$dir.work"
  {
    echo "Types: deb"
    echo "URIs: $system_mirror"
    echo "Suites: $suite $suite-updates"
    echo "Components: main"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    if [ -n "$system_security" ]; then
      echo
      echo "Types: deb"
      echo "URIs: $system_security"
      echo "Suites: $suite-security"
      echo "Components: main"
      echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
  } >"$dir.work/etc/apt/sources.list.d/debian.sources"
  rm -f "$dir.work/etc/apt/sources.list"
  printf '#!/bin/sh\nexit 101\n' >"$dir.work/usr/sbin/policy-rc.d"
  chmod 755 "$dir.work/usr/sbin/policy-rc.d"
  for foreign in "$@"; do
    chroot "$dir.work" dpkg --add-architecture "$foreign"
  done
  mv "$dir.work" "$dir"
  touch "$dir/.complete"
}

# What a system takes from this machine each time it is entered: its name
# server, the certificate authorities it trusts beside Debian's (a school's
# or a company's proxy, for what the tests fetch over https: npm's
# packages), and its /proc, /sys and /dev.
enter_system() {
  local dir=$1 part
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  [ -s "$dir/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$dir/etc/hosts"
  for part in proc sys dev dev/pts dev/shm; do
    mkdir -p "$dir/$part"
    mount --bind "/$part" "$dir/$part"
  done
  trust_local_authorities "$dir"
}

# Called again once packages are installed, which may bring ca-certificates
# in only then.
trust_local_authorities() {
  local dir=$1 authorities=/usr/local/share/ca-certificates
  [ -d "$authorities" ] || return 0
  mkdir -p "$dir$authorities"
  rm -rf "${dir:?}$authorities"/*
  cp -r "$authorities"/. "$dir$authorities/"
  [ ! -x "$dir/usr/sbin/update-ca-certificates" ] || in_system "$dir" update-ca-certificates >/dev/null
}

# ready_system DIR SUITE ARCH VARIANT [ARCHITECTURE...]
#
# The system in DIR, entered, with apt's lists of all its architectures
# read: made where it is not there yet (make_system's arguments), else
# brought up to date with apt, unless an interrupted install stands in the
# way; then made afresh. Says which.
ready_system() {
  local dir=$1
  if [ ! -f "$dir/.complete" ]; then
    make_system "$@" && enter_system "$dir" && in_system "$dir" apt-get update -qq && echo "made the system $dir"
    return
  fi
  enter_system "$dir"
  if in_system "$dir" dpkg --configure -a && in_system "$dir" apt-get update -qq &&
    in_system "$dir" apt-get -y -qq -o Dpkg::Options::=--force-confold dist-upgrade >/dev/null; then
    echo "brought the kept system $dir up to date"
  else
    echo "The kept system $dir could not be brought up to date; making it afresh"
    make_system "$@" && enter_system "$dir" && in_system "$dir" apt-get update -qq && echo "made the system $dir afresh"
  fi
}

# overlay_system LOWER TOP: mounts at TOP/root the system LOWER as it is,
# with every change going to TOP/upper (and none to LOWER), and enters it.
# TOP is made afresh; remove_system TOP takes it all away again. apt's
# downloads are kept in LOWER.apt-archives, for the next overlay's installs.
overlay_system() {
  local lower=$1 top=$2
  remove_system "$top"
  mkdir -p "$top/upper" "$top/work" "$top/root" "$lower.apt-archives/partial"
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$top/upper,workdir=$top/work" "$top/root"
  mount --bind "$lower.apt-archives" "$top/root/var/cache/apt/archives"
  enter_system "$top/root"
}

# The name qemu-user gives the processor of a Debian architecture.
qemu_cpu_of() {
  case $1 in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    *) echo "$1" ;;
  esac
}

# need_binfmt ARCH: this machine runs ARCH's programs through qemu-user, in
# the systems too (qemu-user-static's entries open the emulator as they are
# enabled, so a chroot needs no copy of it). Sets it up where it is not, and
# checks it; stops with what is missing where the machine cannot.
need_binfmt() {
  local arch=$1 cpu entry
  [ "$arch" != "$(dpkg --print-architecture)" ] || return 0
  cpu=$(qemu_cpu_of "$arch")
  entry=/proc/sys/fs/binfmt_misc/qemu-$cpu
  if [ ! -e /proc/sys/fs/binfmt_misc/status ]; then
    if ! grep -qw binfmt_misc /proc/filesystems; then
      echo "This machine's kernel has no binfmt_misc, through which it would run $arch programs under qemu-user: the $arch passes cannot run here" >&2
      exit 1
    fi
    if ! mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null; then
      echo "Could not mount binfmt_misc at /proc/sys/fs/binfmt_misc (as root, and in a container only where its host lets it): the $arch passes cannot run here" >&2
      exit 1
    fi
  fi
  if ! grep -qx enabled "$entry" 2>/dev/null; then
    update-binfmts --enable "qemu-$cpu" >/dev/null 2>&1 || true
  fi
  if ! grep -qx enabled "$entry" 2>/dev/null || ! grep -q '^flags: .*F' "$entry"; then
    echo "binfmt_misc does not run $arch programs under qemu-user with the emulator fixed as it is enabled ($entry: $(tr '\n' ' ' <"$entry" 2>/dev/null || echo none)); try: update-binfmts --enable qemu-$cpu" >&2
    exit 1
  fi
}
