#!/usr/bin/env bash
# What the Windows program carries in its file, read as Windows reads it: a
# windowed program (no console), the icon with its six pictures, the version
# block with the project's version, and the manifest with its requests. Wine
# shows the task dialog even without the manifest, so the manifest is read
# here, from the file itself.
#
#   exe_resources.sh PROGRAM.exe VERSION
set -u

exe=$1
version=$2
fail() {
  echo "FAIL: $*"
  exit 1
}
command -v wrestool >/dev/null 2>&1 || { echo "skipped: wrestool is not installed (icoutils)"; exit 77; }
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null 2>&1 || { echo "skipped: $objdump is not installed"; exit 77; }

"$objdump" -p "$exe" | grep -q 'Subsystem.*(Windows GUI)' || fail "not a windowed program: $("$objdump" -p "$exe" | grep Subsystem)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The icon group: six pictures, 16 to 256 pixels, 32 bits each; the largest
# stored as PNG, the others as bitmaps.
wrestool -x --type=group_icon -o "$work/icon.ico" "$exe" 2>/dev/null || fail "no icon"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16x32 32x32 48x32 64x32 128x32 256x32 " ] || fail "icon pictures: $sizes"
pngs=
for name in $(wrestool -l --type=3 "$exe" | sed -n 's/.*--name=\([0-9]*\).*/\1/p'); do
  wrestool -x --raw --type=3 --name="$name" "$exe" >"$work/picture"
  if [ "$(head -c 4 "$work/picture" | od -An -tx1 | tr -d ' ')" = 89504e47 ]; then
    pngs+="$(identify -format '%w ' "png:$work/picture")"
  fi
done
[ "$pngs" = "256 " ] || fail "pictures stored as PNG, by width: '$pngs' (only the 256-pixel one should be)"

# The version block says the project's one version.
wrestool -x --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\0' >"$work/version"
grep -q "ProductVersion[^0-9]*${version//./\\.}\([^0-9.]\|$\)" "$work/version" || fail "version block: $(tr -c '[:print:]' ' ' <"$work/version")"

# The manifest: common controls 6, the invoking user's rights, no UI access.
wrestool -x --raw --type=24 "$exe" >"$work/manifest" || fail "no manifest"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$work/manifest" ||
  fail "the manifest does not ask for the common controls 6"
grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' "$work/manifest" ||
  fail "the manifest does not ask for the invoking user's rights without UI access"
echo "ok"
