#!/usr/bin/env bash
# The install as a person uses it: the prefix runs from wherever it lies (programs find their
# libraries by run paths relative to themselves, none in the build tree), the desktop's entry
# starts the installed program with the installed icon, and the application finds its manual
# beside itself and its effect editors in bin/fx.
#   install_test.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

prefix=$tmp/some/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }
# Moved after installing: nothing may depend on where it was put.
mv "$tmp/some" "$tmp/moved"
prefix=$tmp/moved/prefix

for program in tarnQuil_QB318 qb318-devsim qb318-regsvr qb318-record-versions qb318-memapi-demo; do
  out=$(env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version 2>&1) || fail "$program does not run: $out"
  [ "$out" = "$program $version" ] || fail "$program --version printed \"$out\""
done
while IFS= read -r -d '' file; do
  if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$file has a run path into the build tree"
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -perm -u+x \) -print0)

# The entry was written for the place the install went to; moved, it names that place.
entry=$prefix/share/applications/tarnQuil_QB318.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qxF "Exec=$tmp/some/prefix/bin/tarnQuil_QB318 %f" "$entry" || fail "the entry does not start the program: $(cat "$entry")"
grep -qxF "Icon=$tmp/some/prefix/share/icons/hicolor/128x128/apps/tarnQuil_QB318.png" "$entry" \
  || fail "the entry does not name the installed icon"
grep -qxF "Type=Application" "$entry" && grep -q "^Name=tarnQuil QB318$" "$entry" || fail "the entry has no type or name"
icon=$prefix/share/icons/hicolor/128x128/apps/tarnQuil_QB318.png
# A PNG of 128 x 128 (width and height in the IHDR chunk).
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is no PNG"
[ "$(od -An -tu1 -j 16 -N 8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 128 0 0 0 128" ] || fail "the icon is not 128 x 128"

[ -f "$prefix/bin/QB318_OperationManual.pdf" ] || fail "no manual beside the program"
[ -n "$(find "$prefix/bin/fx" -name '*.so' 2>/dev/null)" ] || fail "no effect editors in bin/fx"
echo "install: runs moved, with its desktop entry, icon, manual and effect editors"
