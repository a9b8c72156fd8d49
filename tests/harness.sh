# Sourced by the tests and scripts that start programs of their own (an X
# server through xsession.sh, a compositor, the program under test): a
# private work folder, and every process added to `pids` ended with the
# script, however it ends. A test whose tools are missing exits 77, which
# CTest counts as skipped.

skip() {
  echo "skipped: $*"
  exit 77
}

require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
}

work=$(mktemp -d)
pids=()
# Commands that end what the test started in other ways, run first.
at_exit=()
cleanup() {
  local pid command
  for command in "${at_exit[@]}"; do eval "$command" || true; done
  # Also under `set -e`, where a process that has already ended would
  # otherwise cut the clean-up short.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
