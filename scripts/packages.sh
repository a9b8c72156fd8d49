# Sourced by the scripts here: installs the Debian packages (Debian 12 and 13) that
# are missing, as root with apt-get, through sudo otherwise.

# Packages to build and run the program, on X11 or Wayland desktops.
run_packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev fonts-liberation
  qt6-wayland)

# ...and to run every test: clang with its sanitizer and fuzzer runtime,
# GoogleTest, a real X server with a window manager and the tools that drive
# it, fontconfig's matcher, the desktop's accessibility bus with a client for
# it, a headless Wayland compositor, a dark colour scheme (qt6ct), mingw's
# resource compiler, the desktop-entry checker, Ninja for the
# multi-configuration build, and Python for the documents' check.
test_packages=("${run_packages[@]}" clang libclang-rt-dev googletest libgtest-dev ninja-build
  xvfb openbox xdotool xclip x11-utils imagemagick fontconfig
  dbus-daemon at-spi2-core python3-pyatspi weston qt6ct
  binutils-mingw-w64-x86-64 desktop-file-utils python3)

# ...and to build the program for Windows and test it there, here
# (scripts/windows): the MinGW-w64 cross compiler, this machine's Qt for its
# tools and its source package for Qt itself, GoogleTest's sources, Wine with
# an X server and the tools that drive it, the resources' reader, NSIS for
# the installer, zip for the portable folder, wixl for the MSI with msitools
# to read it and libmsi's Python bindings to fix its summary, osslsigncode
# to sign them, and openssl for the throw-away certificate the signing test
# makes.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools dpkg-dev
  googletest wine wine64 fonts-liberation xvfb openbox xdotool xclip x11-utils imagemagick python3
  icoutils nsis zip unzip wixl msitools python3-gi gir1.2-libmsi-1.0 osslsigncode openssl)

# ...and to build the benchmarks (the preset bench) and run them
# (scripts/bench): Google Benchmark; xcb with its damage extension, through
# which the start-up probe sees the window's first paint; an X server to
# show the windows on; and the toolkit's default font beside the window's
# Arial (fonts-liberation), without which the texts, and the start-up
# figures with them, fall back to whatever is there.
bench_packages=("${run_packages[@]}" libbenchmark-dev libxcb1-dev libxcb-damage0-dev xvfb fonts-dejavu-core)

# ...and to build the program for the browser and test it there, here
# (scripts/web): emscripten (with Node.js, which runs its JavaScript parts),
# this machine's Qt for its tools and its source package for Qt itself, the
# font the page's program carries, zip for the site's zip, the three
# engines the tests run the page in (Chromium; Firefox ESR and WebKitGTK's
# WebDriver with its MiniBrowser, both shown in an Xvfb, whose clipboard
# xclip reads; npm, for the driver, where Node.js did not bring it, is added
# by scripts/web) and Python for reading the form; for the browsers as on a
# desktop, the window manager, the X keyboard's tool and a session bus with
# the accessibility bus, its Python client, and the screen reader Orca with
# speech-dispatcher, whose dummy voice says nothing aloud.
web_packages=(cmake ninja-build emscripten nodejs qt6-base-dev qt6-base-dev-tools dpkg-dev fonts-liberation2 zip
  chromium firefox-esr webkit2gtk-driver xvfb xclip python3
  openbox xdotool dbus-daemon at-spi2-core python3-pyatspi orca speech-dispatcher)
# The web app's icons are drawn from the icon's SVG as the site is made,
# and its brotli copies made beside the gzip ones.
web_packages+=(librsvg2-bin brotli)
# The web servers of schools the tests serve the site with, as a school's
# would (each started by the test with a configuration of its own, on a port
# of its own): Apache, nginx with its module for brotli copies, and openssl
# for their certificates for https.
web_packages+=(apache2 nginx libnginx-mod-http-brotli-static openssl)

# ...and to make the Debian package as Debian does, from debian/
# (dpkg-buildpackage with debhelper), and hold it to the checkers: lintian
# (which reads the manual page through man-db), hardening-check (devscripts)
# and appstreamcli. The tests build the package and check it so on this
# machine.
package_tools=(dpkg-dev debhelper lintian man-db devscripts appstream)
test_packages+=("${package_tools[@]}")

# ...and to make the packages in clean Debian systems made on this machine
# (scripts/package), for other processors too, and test them there:
# debootstrap with Debian's keys, dpkg-source for the source package,
# qemu-user with binfmt for the systems of arm64 and armhf, and autopkgtest.
package_packages=(debootstrap debian-archive-keyring dpkg-dev qemu-user-static binfmt-support autopkgtest)

# ...and for the Raspberry Pi pass (scripts/pi), which builds and tests in a
# Debian 12 system of its own: here, what scripts/package needs and git for
# the clone; there, besides the test packages, Debian's cross compilers,
# GoogleTest's sources (built for the target) and the emulator, and for
# each target's architecture what the program and its tests build with and
# load there (Qt with its Wayland plugin, qt6ct's platform theme, OpenGL's
# and fontconfig's headers).
pi_packages=("${package_packages[@]}" git)
pi_cross_packages=(crossbuild-essential-arm64 crossbuild-essential-armhf googletest qemu-user-static)
pi_target_packages=(qt6-base-dev libgl-dev libfontconfig-dev qt6-wayland qt6ct)

# ...and to run the desktop passes in a Debian 13 system made on this
# machine (scripts/trixie), which installs the test packages there itself:
# debootstrap with Debian's keys, and git for the clone.
trixie_packages=(debootstrap debian-archive-keyring git)

# Packages whose installation would start a system service (a web server on
# port 80). The tests start these servers themselves, each with a
# configuration of its own, and need no service: they are installed with
# Debian's hook for that (policy-rc.d) saying no to starting services, where
# the system has no such hook of its own.
no_service_packages=(apache2 nginx)

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "Missing packages: ${missing[*]}" >&2
      echo "Install them as root: apt-get install ${missing[*]}" >&2
      exit 1
    fi
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing packages: ${missing[*]} (this script installs them with apt-get, which is not here)" >&2
    exit 1
  fi
  local hook=/usr/sbin/policy-rc.d no_service=0
  for pkg in "${missing[@]}"; do
    [[ " ${no_service_packages[*]} " == *" $pkg "* ]] && no_service=1
  done
  if [ "$no_service" -eq 1 ] && [ ! -e "$hook" ]; then
    printf '#!/bin/sh\n# Left by scripts/packages.sh while it installs: no service is started.\nexit 101\n' |
      "${sudo[@]}" tee "$hook" >/dev/null && "${sudo[@]}" chmod 755 "$hook"
  else
    hook=
  fi
  echo "Installing: ${missing[*]}"
  local failed=0
  # Another install (a second checkout's script, the system's own updates)
  # may hold dpkg's lock: wait for it rather than fail.
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq && "${apt[@]}" install -y -qq "${missing[@]}" || failed=1
  [ -z "$hook" ] || "${sudo[@]}" rm -f "$hook"
  if [ "$failed" -eq 1 ]; then
    echo "Could not install: ${missing[*]}" >&2
    exit 1
  fi
}
