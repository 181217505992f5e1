#!/usr/bin/env bash
# qb318-manual: the pictures a manual names end up in its PDF at their pixel size, and a
# missing picture is an error that leaves no PDF behind.
#   manual_pdf_test.sh QB318_MANUAL
set -euo pipefail
manual=$1

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# Two pictures of sizes no other object of the PDF has: a PPM header and pixels, read by Qt.
mkdir "$tmp/pictures"
picture() {
  { printf 'P6\n%s %s\n255\n' "$2" "$3"; head -c $(($2 * $3 * 3)) /dev/zero | tr '\0' '\200'; } >"$tmp/pictures/$1"
}
picture one.ppm 123 45
picture two.ppm 67 89
cat >"$tmp/manual.md" <<'EOF'
# A manual

Text before the first picture.

![First](one.ppm)

## Second section

![Second](two.ppm)
EOF

"$manual" "$tmp/manual.md" "$tmp/pictures" "$tmp/manual.pdf" || fail "the manual was not typeset"
[ "$(head -c 5 "$tmp/manual.pdf")" = "%PDF-" ] || fail "not a PDF"
for size in "123 45" "67 89"; do
  set -- $size
  grep -aq "/Width $1" "$tmp/manual.pdf" && grep -aq "/Height $2" "$tmp/manual.pdf" \
    || fail "the picture of $1 x $2 pixels is not in the PDF"
done

# A picture the text names but the folder lacks.
rm "$tmp/pictures/two.ppm" "$tmp/manual.pdf"
status=0
"$manual" "$tmp/manual.md" "$tmp/pictures" "$tmp/manual.pdf" 2>"$tmp/err" || status=$?
[ "$status" = 1 ] || fail "a missing picture ended with status $status"
grep -q "cannot read the picture $tmp/pictures/two.ppm" "$tmp/err" || fail "the error does not name the picture"
[ ! -e "$tmp/manual.pdf" ] || fail "a PDF was written without its picture"
echo "manual: passed"
