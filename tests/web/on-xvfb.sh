#!/usr/bin/env bash
# Runs a command on a desktop of its own, which ends with it: an Xvfb with
# the window manager the desktop's tests use (openbox), DISPLAY pointing at
# it, and a session bus, on which a screen reader and the browsers meet on
# the accessibility bus. For the browsers the web tests show (Firefox draws
# WebGL only when shown; a browser in a window keeps its focus as on a
# pupil's desktop).
#
#   on-xvfb.sh COMMAND [ARG...]
source "$(dirname "$0")/../xsession.sh"

require Xvfb xclip openbox dbus-run-session
# Room for a 1280x1024 viewport with the browser's bars around it.
# -noreset: the accessibility bus comes and goes as a client of the server,
# which would otherwise reset as it leaves.
start_xvfb 1600x1280 -noreset || skip "Xvfb did not start"
start_wm || skip "openbox did not start"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
dbus-run-session -- "$@"
