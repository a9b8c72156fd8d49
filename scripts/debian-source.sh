# Sourced by scripts/package and the package's test: the tree that the
# Debian source package is made of.

# copy_source_tree SOURCE DEST
#
# Copies the project's files from the tree SOURCE into the new folder DEST:
# in a git checkout, those git knows or would add (what is not committed
# too, as the build sees it), never its build trees or what .gitignore
# leaves out; elsewhere (an unpacked source package) everything but build/.
copy_source_tree() {
  local source=$1 dest=$2
  mkdir -p "$dest"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"; done |
      tar --create --file=- --null --no-recursion --files-from=-) | tar -C "$dest" -x
  else
    tar -C "$source" --exclude=./build --create --file=- . | tar -C "$dest" -x
  fi
}
