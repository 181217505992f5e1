#!/usr/bin/env bash
# Fails on tabs, non-ASCII bytes in code, and includes that reach into another module's src/.
set -u
root=${1:?source root}
cd "$root" || exit 2
status=0
files=$(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.c' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' 2>/dev/null \
        || find . -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name 'CMakeLists.txt')
for f in $files; do
  [ -f "$f" ] || continue
  if grep -q $'\t' "$f"; then echo "tab in $f"; status=1; fi
  if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$f"; then
    case "$f" in
      */translations/*|*/resources/*|*/testdata/*) ;;
      *) echo "non-ASCII byte in $f"; status=1 ;;
    esac
  fi
  if grep -n -E '#include *"[^"]*\.\./[^"]*src/' "$f" >/dev/null; then
    echo "include reaching into another module's src/ in $f"; status=1
  fi
done
exit $status
