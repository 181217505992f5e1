#!/usr/bin/env bash
# Every script answers --help with its usage on standard output and status 0, and refuses an
# option it does not know (and scripts/run an option without its value), before it does
# anything: it runs here with a search path of a shell and three tools only, so that a script
# that went on anyway fails at once and installs, builds or starts nothing.
#   scripts_args_test.sh SOURCE_DIR
set -u
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin" "$tmp/cwd"
for tool in bash dirname cat; do
  ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done
cd "$tmp/cwd" || exit 1

failed=0
for script in scripts/run scripts/screenshots scripts/scenario scripts/test scripts/setup-deps \
  scripts/without-test-packages \
  scripts/run-fuzzers .ci/run; do
  path=$source_dir/$script
  status=0
  PATH=$tmp/bin "$path" --help >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  if [ "$status" -ne 0 ] || ! grep -qi '^usage: ' "$tmp/out"; then
    echo "FAILED: $script --help: status $status, printed:"
    cat "$tmp/out" "$tmp/err"
    failed=1
  fi
  status=0
  PATH=$tmp/bin "$path" --no-such-option >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  if [ "$status" -eq 0 ] || ! grep -q -- '--no-such-option' "$tmp/err"; then
    echo "FAILED: $script --no-such-option: status $status, did not name the option:"
    cat "$tmp/out" "$tmp/err"
    failed=1
  fi
done
# An option of scripts/run without its value is a wrong argument: status 2, the option named.
for option in --installed --picture; do
  status=0
  PATH=$tmp/bin "$source_dir/scripts/run" $option >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  if [ "$status" -ne 2 ] || ! grep -q -- "$option needs a" "$tmp/err"; then
    echo "FAILED: scripts/run $option without its value: status $status, said:"
    cat "$tmp/out" "$tmp/err"
    failed=1
  fi
done
for name in --help --no-such-option; do
  for dir in "$tmp/cwd" "$source_dir" "$source_dir/build"; do
    [ ! -e "$dir/$name" ] || { echo "FAILED: a script made $dir/$name"; failed=1; }
  done
done
[ "$failed" = 0 ] && echo "every script answered --help and refused an unknown option or a missing value"
exit "$failed"
