#!/usr/bin/env bash
# Makes the Debian package from these sources with Debian's own tools, as
# scripts/package does (dpkg-buildpackage, from debian/), here on this
# machine rather than in a clean system, and checks it as a distributor
# would: its control fields and Depends, its files, the binary and its
# hardening, the documents, the software centre's data, and lintian.
#
#   check_package.sh SOURCE_DIR WORK_DIR VERSION APP_ID HOST_ARCH [APPSTREAM_OPTION...]
#
# HOST_ARCH is the Debian architecture the package is built for: this
# machine's, or another's for a cross build (dpkg-buildpackage --host-arch).
# APPSTREAM_OPTIONs are given to `appstreamcli validate-tree` (--no-net, and
# the issues it is to count as pedantic).
#
# Exits 77 (skipped) when one of the tools it needs is missing.
set -u

source_dir=$1
work=$2
version=$3
app_id=$4
arch=$5
appstream_options=("${@:6}")

for tool in dpkg-buildpackage dh dpkg-deb dpkg-parsechangelog readelf lintian hardening-check appstreamcli man; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
source "$source_dir/scripts/debian-source.sh"

problems=()
problem() { problems+=("$*"); }

# The sources in a folder of the test's own, named as dpkg-source wants it,
# built there: the package lands beside it.
rm -rf "$work"
tree="$work/zorbelinge-$version"
copy_source_tree "$source_dir" "$tree"
build_options=(-us -uc)
[ "$arch" = "$(dpkg --print-architecture)" ] || build_options+=(--host-arch "$arch")
if ! (cd "$tree" && dpkg-buildpackage "${build_options[@]}") >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: dpkg-buildpackage could not make the package (the whole log: $work/build.log)"
  exit 1
fi

deb="$work/zorbelinge_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); dpkg-buildpackage made: $(cd "$work" && ls ./*.deb 2>/dev/null)"
  exit 1
fi

# --- Control fields --------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zorbelinge ] || problem "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', the project is $version"
[ "$(field Architecture)" = "$arch" ] || problem "Architecture is '$(field Architecture)'"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || problem "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(field Section)" ] || problem "no Section"
description=$(field Description)
synopsis=$(head -n 1 <<<"$description")
extended=$(tail -n +2 <<<"$description" | grep -c '[[:alnum:]]')
[ -n "$synopsis" ] || problem "the description has no synopsis"
[ "$extended" -ge 3 ] || problem "the extended description has $extended lines of text, expected a paragraph or more"

# Names of the packages in a relation field, without versions.
names_in() { tr ',|' '\n\n' <<<"$1" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/[[:space:]]//g' | grep .; }
depends=$(names_in "$(field Depends)")
grep -qx fonts-liberation <<<"$depends" ||
  problem "Depends lacks fonts-liberation, the font the window's captions are sized for"
grep -qx qt6-wayland <<<"$(names_in "$(field Recommends)")" || problem "Recommends lacks qt6-wayland"

# --- Files -----------------------------------------------------------------
root="$work/root"
mkdir -p "$root"
dpkg-deb --extract "$deb" "$root"

expected_files=(
  usr/bin/zorbelinge
  usr/share/applications/zorbelinge.desktop
  usr/share/doc/zorbelinge/changelog.gz
  usr/share/doc/zorbelinge/copyright
  usr/share/icons/hicolor/scalable/apps/zorbelinge.svg
  usr/share/man/man1/zorbelinge.1.gz
  "usr/share/metainfo/$app_id.metainfo.xml"
)
for size in 16 32 48 64 128 256; do
  expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/zorbelinge.png")
done
diff <(printf '%s\n' "${expected_files[@]}" | sort) <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) \
  >"$work/files.diff" || problem "files in the package (< expected, > found):
$(grep '^[<>]' "$work/files.diff")"

# Owner root, directories and the program 0755, everything else 0644.
while read -r mode owner _ _ _ name; do
  name=${name#./}
  case "$mode" in
    d*) want=drwxr-xr-x ;;
    *) [ "$name" = usr/bin/zorbelinge ] && want=-rwxr-xr-x || want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || problem "$name has mode $mode, expected $want"
  [ "$owner" = root/root ] || problem "$name belongs to $owner"
done < <(dpkg-deb --contents "$deb")

# Depends names the package of every library the program links.
program="$root/usr/bin/zorbelinge"
# The packages that hold a file of this name, one a line, without architecture.
owners_of() {
  local line path
  dpkg -S "*/$1" 2>/dev/null | while IFS= read -r line; do
    path=${line##*: }
    [[ "$path" == */"$1" ]] || continue
    tr ',' '\n' <<<"${line%: *}" | sed -E 's/:.*//; s/[[:space:]]//g'
  done | sort -u
}
while read -r library; do
  owners=$(owners_of "$library")
  if [ -z "$owners" ]; then
    problem "no installed package holds $library, which the program links"
    continue
  fi
  grep -qxF -f <(printf '%s\n' "$owners") <<<"$depends" ||
    problem "Depends lacks the package of $library ($(tr '\n' ' ' <<<"$owners"))"
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

# The program: stripped, found by the loader in the system's folders only.
readelf -S "$program" | grep -Eq '\.symtab|\.debug_' && problem "usr/bin/zorbelinge is not stripped"
readelf -d "$program" | grep -Eq '\((RPATH|RUNPATH)\)' &&
  problem "usr/bin/zorbelinge has a library search path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"

# Built as Debian builds its own, with its hardening (check_hardening.sh);
# a cross toolchain's objdump reads the target's code.
objdump=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-objdump
command -v "$objdump" >/dev/null 2>&1 || objdump=objdump
if ! "$(dirname "$0")/check_hardening.sh" "$program" "$arch" "$objdump" >"$work/hardening.log" 2>&1; then
  problem "the program is not hardened as Debian's flags ask:
$(cat "$work/hardening.log")"
fi

# Nothing names the folders it was built from.
for dir in "$source_dir" "$tree"; do
  found=$(grep -rlF "$dir" "$root" 2>/dev/null)
  [ -z "$found" ] || problem "files name the build's folder $dir: $found"
done

# --- Documents -------------------------------------------------------------
# gzip stores neither a file name (flag bit 3) nor a time (bytes 4 to 7).
for gz in usr/share/doc/zorbelinge/changelog.gz usr/share/man/man1/zorbelinge.1.gz; do
  [ -f "$root/$gz" ] || continue
  header=$(od -An -tx1 -N8 "$root/$gz" | tr -d ' \n')
  flags=$((16#${header:6:2}))
  [ $((flags & 8)) -eq 0 ] || problem "$gz stores a file name"
  [ "${header:8:8}" = 00000000 ] || problem "$gz stores a time"
done

zcat "$root/usr/share/doc/zorbelinge/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)
[ "$changelog_version" = "$version" ] || problem "the changelog's latest entry is '$changelog_version', not $version"
# The release date as the entry writes it ("Tue, 15 Dec 2026 12:00:00 +0000").
release_date=$(date -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date |
  awk '{ print $2, $3, $4 }')" +%F)

copyright="$root/usr/share/doc/zorbelinge/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  problem "the copyright file is not in the machine-readable format"
# The licence paragraph, unindented, is LICENSE's text after its copyright line.
diff <(awk 'body; /^License: Expat$/ && ++seen == 2 { body = 1 }' "$copyright" | sed 's/^ //; s/^\.$//') \
  <(sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '/./,$!d') >"$work/licence.diff" ||
  problem "the copyright file's licence differs from LICENSE:
$(cat "$work/licence.diff")"
copyright_holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $copyright_holder" "$copyright" || problem "the copyright file does not say 'Copyright: $copyright_holder'"

# The manual page: renders without a warning, for this version and release,
# and tells of the switch and the variable the program reads for its log.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/zorbelinge.1.gz" 2>&1 >"$work/man.txt")
[ -z "$man_warnings" ] || problem "man warns about zorbelinge.1: $man_warnings"
th=$(zcat "$root/usr/share/man/man1/zorbelinge.1.gz" | grep '^\.TH ')
grep -qF "\"zorbelinge $version\"" <<<"$th" || problem "the manual page's heading names another version: $th"
grep -qF "\"$release_date\"" <<<"$th" || problem "the manual page's date is not the release's, $release_date: $th"
for text in --debug-log=FILE zorbelinge_debuglog "EXIT STATUS"; do
  grep -qF -- "$text" "$work/man.txt" || problem "the manual page does not tell of $text"
done

# --- Desktop entry and software centre ---------------------------------------
desktop="$root/usr/share/applications/zorbelinge.desktop"
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_command" ] || problem "the desktop entry runs '$exec_command', which is not in usr/bin"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
grep -qF "<id>$app_id</id>" "$metainfo" || problem "the metainfo's id is not $app_id"
grep -qF '<launchable type="desktop-id">zorbelinge.desktop</launchable>' "$metainfo" ||
  problem "the metainfo does not launch zorbelinge.desktop"
grep -qF "<release version=\"$version\" date=\"$release_date\"" "$metainfo" ||
  problem "the metainfo has no release $version of $release_date: $(grep '<release ' "$metainfo")"
# The installed tree as a software centre reads it: metainfo, desktop entry
# and icons together.
if ! appstreamcli validate-tree "${appstream_options[@]}" --strict "$root" >"$work/appstream.log" 2>&1; then
  problem "appstreamcli validate-tree:
$(cat "$work/appstream.log")"
fi

# --- lintian -----------------------------------------------------------------
# On the source package, the package and its debug symbols, with every tag
# down to the pedantic ones, each of which fails; notes and experimental
# tags are shown (Debian 13's lintian notes the Standards-Version, Debian
# 12's, the release Raspberry Pi OS is of). lintian runs AppStream's
# checker on the tree too, but cannot be told that the program has no
# homepage: where AppStream warns of that (1.0 on, whose warning the options
# lower), the check above, strict and the same but for that warning, stands
# in for lintian's.
lintian_options=(--pedantic --display-info --display-experimental --fail-on "error,warning,pedantic")
if [[ " ${appstream_options[*]} " == *" --override="*url-homepage-missing* ]]; then
  lintian_options+=(--suppress-tags appstream-metadata-validation-failed)
fi
lintian "${lintian_options[@]}" "$work/zorbelinge_${version}_${arch}.changes" >"$work/lintian.log" 2>&1
lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || problem "lintian finds something (above)"

if [ ${#problems[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${problems[@]}"
  echo "(package and its unpacked files in $work)"
  exit 1
fi
echo "ok: $(basename "$deb") with Depends: $(field Depends)"
