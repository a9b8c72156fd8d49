#!/usr/bin/env bash
# Starts the built program in an X server of its own, on a session bus of its
# own with the accessibility bus that screen readers such as Orca listen on,
# and has screen_reader.py walk and use its window there.
#
#   a11y_test.sh PROGRAM
#
# Exits 77 (skipped) when one of the tools it needs is missing.
set -u

program=$1
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../xsession.sh"
require Xvfb dbus-run-session
[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ] || skip "the accessibility bus (at-spi2-core) is not installed"
# The AT-SPI client library comes with the system's Python, not with others
# that may come first in the PATH.
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' >/dev/null 2>&1; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || skip "python3-pyatspi is not installed"


# A display of its own.
# -noreset: the accessibility bus comes and goes as a client of the server,
# which would otherwise reset as it leaves, refusing the program meanwhile.
start_xvfb 1280x1024 -noreset || {
  echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"
  exit 1
}
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS


dbus-run-session -- "$python" "$here/screen_reader.py" "$program"
