#!/bin/sh
# What every program answers before it does anything: --help prints its usage on standard
# output with status 0, --version prints "NAME VERSION" with status 0, and an option it does
# not know is refused (status not 0, a message on standard error) instead of being taken for a
# file name or ignored.
#   program_args_test.sh [--no-version] [--takes-qt-options] PROGRAM VERSION
# --no-version: a program whose --version is not the suite's; --takes-qt-options: one that
# hands Qt's own options (-platform NAME, ...) on to Qt: --help is answered also after one of
# them, and an option neither it nor Qt knows is refused all the same.
set -u
ask_version=1 ask_qt=0
while :; do
  case "$1" in
    --no-version) ask_version=0 ;;
    --takes-qt-options) ask_qt=1 ;;
    *) break ;;
  esac
  shift
done
program=$1 version=$2
name=$(basename "$program")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failed=0
fail() {
  echo "FAILED: $name $*"
  failed=1
}

out=$("$program" --help 2>/dev/null) || fail "--help ended with status $?"
printf '%s\n' "$out" | grep -qi '^usage: ' || fail "--help printed no usage: $out"

if [ "$ask_version" = 1 ]; then
  out=$("$program" --version 2>/dev/null) || fail "--version ended with status $?"
  [ "$out" = "$name $version" ] || fail "--version printed \"$out\", not \"$name $version\""
fi

if [ "$ask_qt" = 1 ]; then
  out=$("$program" -platform offscreen --help 2>/dev/null) || fail "-platform offscreen --help ended with status $?"
  printf '%s\n' "$out" | grep -qi '^usage: ' || fail "--help after a Qt option printed no usage: $out"
fi

# Without a display or a device: a program that took the option for something else fails or
# ends soon, and leaves what it wrote in this folder.
status=0
DISPLAY= QT_QPA_PLATFORM=offscreen "$program" --no-such-option >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
[ "$status" -ne 0 ] || fail "took --no-such-option with status 0"
[ -s "$tmp/err" ] || fail "refused --no-such-option without a word on standard error"
[ -z "$(find "$tmp" -mindepth 1 ! -name out ! -name err)" ] || fail "left files behind: $(ls -A "$tmp")"

[ "$failed" = 0 ] && [ "$ask_qt" = 1 ] && echo "$name: --help, also after a Qt option, --version and an unknown option answered"
[ "$failed" = 0 ] && [ "$ask_qt" = 0 ] && echo "$name: --help, --version and an unknown option answered"
exit "$failed"
