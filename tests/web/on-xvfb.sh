#!/usr/bin/env bash
# Runs a command with DISPLAY pointing at an Xvfb of its own, which ends
# with it: for the browsers the web tests show (Firefox draws WebGL only
# when shown).
#
#   on-xvfb.sh COMMAND [ARG...]
source "$(dirname "$0")/../xsession.sh"

require Xvfb xclip
# Room for a 1280x1024 viewport with the browser's bars around it.
start_xvfb 1600x1280 || skip "Xvfb did not start"
"$@"
