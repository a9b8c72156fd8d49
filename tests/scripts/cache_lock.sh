#!/usr/bin/env bash
# One build into the cache at a time (scripts/cache.sh, cache_build_once),
# shown with a stand-in for the 30-minute build of Qt, in an empty cache of
# its own (ZORBELINGE_CACHE):
#
#  - two checks at once, as two checkouts or scripts/test beside
#    scripts/windows make them: the second waits for the first, then finds
#    the prefix complete; the stand-in ran once;
#  - a check waiting for a build that makes its prefix and then another, as
#    scripts/qt-cache builds Qt for Windows and then for the browser, goes
#    on once its own prefix is complete;
#  - a build that was killed, or that failed, leaves no .complete, and the
#    next check builds afresh, into an empty prefix;
#  - a build killed after it marked its scratch folder to go on with
#    (.resume) is gone on with by the next check, which finds there what it
#    had done, and the folder is gone once the prefix is complete.
#
#   cache_lock.sh             the cases
#   cache_lock.sh check SECONDS [fail|resumable]
#                             one check, as scripts/windows makes it, whose
#                             stand-in takes SECONDS (and then fails, or
#                             marks its scratch folder to go on with first)
#   cache_lock.sh check-two SECONDS SECONDS
#                             that check, then one of a second prefix
set -u

here=$(dirname "$0")
scripts=$here/../../scripts

# The stand-in: notes that it ran and whether it found anything of an
# earlier build, leaves half its work, takes its time, then finishes.
stand_in() {
  local prefix=$1 seconds=$2 outcome=${3:-}
  echo "$$" >>"$ZORBELINGE_CACHE/runs"
  [ ! -e "$prefix" ] || echo "$(ls -A "$prefix")" >>"$ZORBELINGE_CACHE/leftovers"
  [ -z "$(ls -A "$WORK")" ] || echo "$(ls -A "$WORK")" >>"$ZORBELINGE_CACHE/work-found"
  [ "$outcome" != resumable ] || { : >"$WORK/half-made" && : >"$WORK/.resume"; } || return 1
  mkdir -p "$prefix" && : >"$prefix/half" && sleep "$seconds" && : >"$prefix/whole" || return 1
  [ "$outcome" != fail ]
}

if [ "${1:-}" = check ]; then
  set -e
  source "$scripts/cache.sh"
  prefix=$(cache_root)/stand-in-1
  cache_build_once "$prefix" "the stand-in" stand_in "$prefix" "$2" "${3:-}"
  exit
fi
if [ "${1:-}" = check-two ]; then
  set -e
  source "$scripts/cache.sh"
  cache_build_once "$(cache_root)/stand-in-1" "the stand-in" stand_in "$(cache_root)/stand-in-1" "$2"
  cache_build_once "$(cache_root)/stand-in-2" "the second stand-in" stand_in "$(cache_root)/stand-in-2" "$3"
  exit
fi

source "$here/../harness.sh"
require flock setsid
export ZORBELINGE_CACHE=$work/cache
prefix=$ZORBELINGE_CACHE/stand-in-1

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log"
  done
  exit 1
}

runs() {
  [ -f "$ZORBELINGE_CACHE/runs" ] && wc -l <"$ZORBELINGE_CACHE/runs" || echo 0
}

# Waits until the stand-in has started $1 times in all.
until_started() {
  for _ in $(seq 100); do
    [ "$(runs)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the stand-in did not start"
}

# Two at once.
bash "$0" check 3 >"$work/first.log" 2>&1 &
first=$!
until_started 1
bash "$0" check 3 >"$work/second.log" 2>&1 &
second=$!
wait "$first" || fail "the first check failed"
wait "$second" || fail "the second check failed"
grep -q '^Waiting for another build' "$work/second.log" || fail "the second check did not wait"
[ "$(runs)" -eq 1 ] || fail "the stand-in ran $(runs) times"
[ -f "$prefix/.complete" ] && [ -f "$prefix/whole" ] || fail "the prefix is not complete: $(ls -A "$prefix")"

# Waiting for a build of two prefixes: done once the first is complete, while
# the lock is still held for the second.
rm -rf "$ZORBELINGE_CACHE"
setsid bash "$0" check-two 2 60 >"$work/two.log" 2>&1 &
two=$!
until_started 1
bash "$0" check 0 >"$work/beside-two.log" 2>&1 || fail "the check beside the build of two failed"
grep -q '^Waiting for another build' "$work/beside-two.log" || fail "the check beside the build of two did not wait"
kill -0 "$two" 2>/dev/null || fail "the check beside the build of two waited for its end"
until_started 2
[ "$(runs)" -eq 2 ] || fail "the stand-in ran $(runs) times, not once for each prefix"
kill -KILL -- "-$two"
wait "$two" 2>/dev/null

# Killed half-way: the whole check, the build with it, as Ctrl+C ends it.
rm -rf "$ZORBELINGE_CACHE"
setsid bash "$0" check 60 >"$work/killed.log" 2>&1 &
killed=$!
until_started 1
kill -KILL -- "-$killed"
wait "$killed" 2>/dev/null
[ ! -e "$prefix/.complete" ] || fail "the killed build left .complete"
bash "$0" check 0 >"$work/after-kill.log" 2>&1 || fail "the check after the killed build failed"
[ "$(runs)" -eq 2 ] || fail "the check after the killed build did not build again ($(runs) runs)"
[ ! -f "$ZORBELINGE_CACHE/leftovers" ] || fail "the build after the killed one found $(cat "$ZORBELINGE_CACHE/leftovers")"
[ -f "$prefix/.complete" ] || fail "the check after the killed build left no .complete"

# Failed: likewise.
rm -rf "$ZORBELINGE_CACHE"
if bash "$0" check 0 fail >"$work/failed.log" 2>&1; then
  fail "a check whose build failed succeeded"
fi
[ ! -e "$prefix/.complete" ] || fail "the failed build left .complete"
bash "$0" check 0 >"$work/after-fail.log" 2>&1 || fail "the check after the failed build failed"
[ "$(runs)" -eq 2 ] && [ ! -f "$ZORBELINGE_CACHE/leftovers" ] && [ -f "$prefix/.complete" ] ||
  fail "the check after the failed build did not build afresh ($(runs) runs)"

# Killed after marking its scratch folder to go on with: gone on with.
rm -rf "$ZORBELINGE_CACHE"
setsid bash "$0" check 60 resumable >"$work/resumable.log" 2>&1 &
killed=$!
until_started 1
for _ in $(seq 100); do
  [ -f "$prefix.work/.resume" ] && break
  sleep 0.1
done
kill -KILL -- "-$killed"
wait "$killed" 2>/dev/null
bash "$0" check 0 >"$work/resumed.log" 2>&1 || fail "the check after the killed build to go on with failed"
grep -q '^Going on with the build' "$work/resumed.log" || fail "the check after the killed build to go on with started afresh"
grep -q 'half-made' "$ZORBELINGE_CACHE/work-found" 2>/dev/null ||
  fail "the build gone on with did not find what it had made"
[ -f "$prefix/.complete" ] && [ ! -e "$prefix.work" ] || fail "the build gone on with did not end as a whole one"
echo "ok"
