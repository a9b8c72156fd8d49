#!/usr/bin/env bash
# The changes to Qt's source (scripts/qt-source.sh, qt_patch_source; the
# patches in scripts/qt-patches/, listed in its series):
#
#  - the series and the folder agree: every patch there is listed, every
#    one listed is there, each with the versions of Qt it is for;
#  - on a stand-in for Qt's source, with a series of its own: a build takes
#    the common patches and its own, in the series' order, of its version
#    only;
#  - a patch that does not apply, or no longer (applied already), stops
#    the build with its name, before it has changed a file;
#  - a version of Qt that the series names no patch for stops the build.
set -u

here=$(dirname "$0")
source "$here/../harness.sh"
require patch
source "$here/../../scripts/qt-source.sh"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The project's own series --------------------------------------------
listed=()
while read -r patch versions; do
  case $patch in '' | '#'*) continue ;; esac
  listed+=("$patch")
  [ -f "$qt_patches_dir/$patch" ] || fail "the series lists $patch, which is not there"
  case $patch in common/*.patch | mingw/*.patch | wasm/*.patch) ;; *) fail "$patch is for no build" ;; esac
  [[ "$versions" =~ ^[0-9]+\.[0-9]+( [0-9]+\.[0-9]+)*$ ]] || fail "$patch: no versions of Qt ('$versions')"
  sed -n '1p' "$qt_patches_dir/$patch" | grep -q '^Description: ' || fail "$patch says not what it is for"
done <"$qt_patches_dir/series"
while read -r file; do
  [[ " ${listed[*]} " == *" ${file#"$qt_patches_dir"/} "* ]] || fail "${file#"$qt_patches_dir"/} is not in the series"
done < <(find "$qt_patches_dir" -name '*.patch')

# --- A stand-in for Qt's source and a series of its own --------------------
# source_of VERSION: a stand-in of Qt VERSION's source in $work/qtbase, a
# word in each of four files.
source_of() {
  rm -rf "$work/qtbase" && mkdir -p "$work/qtbase" &&
    printf 'set(QT_REPO_MODULE_VERSION "%s")\n' "$1" >"$work/qtbase/.cmake.conf" &&
    for word in one two three four; do echo "$word" >"$work/qtbase/$word.txt"; done
}
# words: the four files' words, as they are now.
words() {
  (cd "$work/qtbase" && cat one.txt two.txt three.txt four.txt | tr '\n' ' ' | sed 's/ $//')
}
# change FILE TO: a patch that changes FILE's word to TO.
change() {
  local file=$1 to=$2
  (cd "$work/qtbase" && echo "$to" >"$file.new" &&
    diff -u --label "a/$file" --label "b/$file" "$file" "$file.new"; rm "$file.new")
}
source_of 6.4.2
mkdir -p "$work/patches/common" "$work/patches/wasm" "$work/patches/mingw"
change one.txt ONE >"$work/patches/common/first.patch"
change two.txt TWO >"$work/patches/wasm/second.patch"
change four.txt FOUR >"$work/patches/mingw/windows.patch"
change three.txt THREE >"$work/patches/wasm/newer.patch"
# Made on the second's change: it must come after it.
echo TWO >"$work/qtbase/two.txt"
change two.txt 2 >"$work/patches/wasm/after-second.patch"
# Made on a source that had another word.
echo five >"$work/qtbase/four.txt"
change four.txt FIVE >"$work/patches/wasm/stale.patch"
qt_patches_dir=$work/patches

# series LINES...: the stand-in series.
series() {
  printf '# a comment, then an empty line\n\n' >"$work/patches/series"
  printf '%s\n' "$@" >>"$work/patches/series"
}
# expect NAME BUILD VERSION STATUS WORDS [MESSAGE]: qt_patch_source of
# BUILD on a fresh stand-in of VERSION returns STATUS (0 or 1), leaves the
# source's WORDS, and says MESSAGE.
expect() {
  local name=$1 build=$2 version=$3 status=$4 words=$5 message=${6:-} said got=0
  source_of "$version"
  said=$(qt_patch_source "$work/qtbase" "$build" 2>&1) || got=1
  [ "$got" = "$status" ] || fail "$name: returned $got, not $status ($said)"
  [ "$(words)" = "$words" ] || fail "$name: the source has '$(words)', not '$words'"
  [ -z "$message" ] || grep -qF -- "$message" <<<"$said" || fail "$name: said '$said', not '$message'"
  [ -z "$(find "$work/qtbase" -name '*.orig' -o -name '*.rej')" ] || fail "$name: left backups or rejects"
}

series "common/first.patch 6.4 6.8" "wasm/second.patch 6.4" "mingw/windows.patch 6.4 6.8" \
  "wasm/after-second.patch 6.4" "wasm/newer.patch 6.8"
expect "the browser's build, 6.4" wasm 6.4.2 0 "ONE 2 three four"
expect "the browser's build, 6.8" wasm 6.8.2 0 "ONE two THREE four"
expect "the Windows build, 6.4" mingw 6.4.2 0 "ONE two three FOUR"
expect "a version no line names" wasm 6.10.0 1 "one two three four" "names no patches for Qt 6.10"

series "common/first.patch 6.4" "wasm/stale.patch 6.4" "wasm/second.patch 6.4"
expect "a patch that does not apply" wasm 6.4.2 1 "ONE two three four" "wasm/stale.patch does not apply"
expect "a patch that does not apply, in another build" mingw 6.4.2 0 "ONE two three four"

series "common/first.patch 6.4" "wasm/after-second.patch 6.4"
expect "a patch whose context is not there yet" wasm 6.4.2 1 "ONE two three four" \
  "wasm/after-second.patch does not apply"

series "common/first.patch 6.4" "wasm/second.patch 6.4" "wasm/second.patch 6.4"
expect "a patch applied already" wasm 6.4.2 1 "ONE TWO three four" "wasm/second.patch does not apply"

[ "$failures" -eq 0 ] || exit 1
echo "all cases passed"
