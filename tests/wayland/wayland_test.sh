#!/usr/bin/env bash
# Starts the built program on a Wayland desktop that has no X server beside
# it, a headless weston, as a session with nothing but WAYLAND_DISPLAY set
# offers it, and checks from the compositor's record of what its clients
# asked and were told that the program's window came up: a top-level
# surface titled "Zorbelinge", configured, drawn and shown on the output.
# Where the window stands is the compositor's choice there.
#
#   wayland_test.sh PROGRAM
#
# Exits 77 (skipped) when weston or its headless backend is missing.
set -u

program=$1

source "$(dirname "$0")/../harness.sh"
require weston
# Its name for the headless backend, as its help lists it:
# "headless-backend.so" in weston 10 (Debian 12), "headless" in weston 14
# (Debian 13).
if weston --help 2>&1 | grep -qw 'headless-backend\.so'; then
  backend=headless-backend.so
elif weston --help 2>&1 | grep -qE '^[[:space:]]+headless[[:space:]]*$'; then
  backend=headless
else
  skip "weston has no headless backend"
fi

# The compositor's socket and the program's runtime files go to the work
# folder, private as the protocol asks.

fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && sed 's/^/program: /' "$work/program.log"
  [ -s "$work/weston.log" ] && grep -v '\[proto\]' "$work/weston.log" | sed 's/^/weston: /'
  exit 1
}

unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
export XDG_RUNTIME_DIR=$work
socket=wayland-zorbelinge

weston --backend="$backend" --socket="$socket" --idle-time=0 --no-config \
  --logger-scopes=log,proto --log="$work/weston.log" >/dev/null 2>&1 &
weston=$!
pids+=("$weston")
for _ in $(seq 200); do
  [ -S "$work/$socket" ] && break
  kill -0 "$weston" 2>/dev/null || break
  sleep 0.05
done
[ -S "$work/$socket" ] || fail "weston did not start"

WAYLAND_DISPLAY=$socket "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# From the protocol record: which surface each client gave which role and
# title, and which surfaces the compositor put on its output. Newer westons
# (14) name each client with its process id too: "client 0x… (PID n)".
window_shown() {
  sed -nE \
    -e 's/(client 0x[0-9a-f]+) \(PID [0-9]+\)/\1/' \
    -e 's/.*client (0x[0-9a-f]+) rq xdg_wm_base@[0-9]+\.get_xdg_surface\(new id xdg_surface@([0-9]+), wl_surface@([0-9]+)\).*/xdg_surface \1 \2 \3/p' \
    -e 's/.*client (0x[0-9a-f]+) rq xdg_surface@([0-9]+)\.get_toplevel\(new id xdg_toplevel@([0-9]+)\).*/toplevel \1 \3 \2/p' \
    -e 's/.*client (0x[0-9a-f]+) rq xdg_toplevel@([0-9]+)\.set_title\("Zorbelinge"\).*/titled \1 \2/p' \
    -e 's/.*client (0x[0-9a-f]+) rq xdg_surface@([0-9]+)\.ack_configure\(.*/configured \1 \2/p' \
    -e 's/.*client (0x[0-9a-f]+) rq wl_surface@([0-9]+)\.attach\(wl_buffer@.*/drawn \1 \2/p' \
    -e 's/.*client (0x[0-9a-f]+) ev wl_surface@([0-9]+)\.enter\(wl_output@.*/shown \1 \2/p' \
    "$work/weston.log" |
    awk '
      $1 == "xdg_surface" { surface_of[$2 " " $3] = $4 }
      $1 == "toplevel" { xdg_of[$2 " " $3] = $4 }
      $1 == "titled" { titled[$2 " " surface_of[$2 " " xdg_of[$2 " " $3]]] = 1 }
      $1 == "configured" { configured[$2 " " surface_of[$2 " " $3]] = 1 }
      $1 == "drawn" { drawn[$2 " " $3] = 1 }
      $1 == "shown" { shown[$2 " " $3] = 1 }
      END {
        for (window in titled)
          if ((window in configured) && (window in drawn) && (window in shown))
            exit 0
        exit 1
      }'
}

for _ in $(seq 200); do
  window_shown && break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window came up"
  sleep 0.1
done
window_shown || fail "no window titled Zorbelinge came up on the compositor's output"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the program ended after its window came up"
echo "ok: the window came up on a Wayland compositor without X"
