#!/usr/bin/env bash
# What the programs that write the registry store, and the uninstall, wait for, and whom the
# uninstall believes, in an installed prefix with a store of root's (as /etc/qb318 is):
# - a lock file of root's store that is a link, one of another user's, and a lock held by a stuck
#   writer of root's own: root's qb318-record-versions and qb318-uninstall end with status 1,
#   saying which lock file, and change nothing; the lock files root makes nobody else may open, and
#   an ordinary user still reads root's versions;
# - a lock file an earlier version made readable by everyone, whose lock another user holds: root's
#   qb318-record-versions replaces it by one nobody else may open without waiting, and writes;
# - a program of the suite that the uninstall runs and that does not end (waiting for a lock, then
#   stopped): ended at the uninstall's bound, status 1, nothing changed;
# - the uninstall ended by SIGINT, SIGHUP (to its process group, as a terminal sends them) or SIGTERM
#   while the program it runs waits for a lock: that program is ended first, the uninstall says so
#   and ends by the signal, and nothing is removed from the prefix;
# - a server module that lies (a copy of the other module in its place; one whose unregistering
#   does nothing): the uninstall reads the store itself, ends with status 1 naming the module
#   still registered, removes nothing and keeps the record; with the real module back, the same
#   command finishes.
# The bounds are made short; no case depends on how long anything takes.
#   uninstall_waits_test.sh CMAKE BUILD_DIR LYING_MODULE
set -euo pipefail
cmake=$1 build=$2 lying=$3
tmp=$(mktemp -d)
holder=
cleanup() {
  # A holder still waiting is let go: it ends, and its lock with it.
  [ -z "$holder" ] || { echo go >&"$release_fd"; wait "$holder" || true; }
  release_earlier
  rm -rf "$tmp"
}
trap cleanup EXIT
tmp=$(cd "$tmp" && pwd -P)
chmod 755 "$tmp"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Every entry below a folder with its type and mode, and every file's content.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%p %y %m\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
# What the runs below may change: the prefix, the second install and the store.
snapshot() {
  listing "$prefix"
  listing "$other"
  listing "$store"
}
# ran COMMAND...: runs it to its end, its output (standard output and error) in $tmp/out and its
# exit status in status. One that does not end within a generous deadline fails the test.
ran() {
  status=0
  timeout 600 "$@" >"$tmp/out" 2>&1 || status=$?
  [ "$status" != 124 ] || { cat "$tmp/out"; fail "$* did not end"; }
}
# refused CASE SAID COMMAND...: the command ends with status 1, says SAID, and changes neither the
# prefix nor the store.
refused() {
  local case=$1 said=$2 before
  shift 2
  before=$(snapshot)
  ran "$@"
  [ "$status" = 1 ] || { cat "$tmp/out"; fail "$1 ended with $status with $case"; }
  grep -qF -- "$said" "$tmp/out" || { cat "$tmp/out"; fail "$1 did not say \"$said\" with $case"; }
  diff <(echo "$before") <(snapshot) >&2 || fail "$1 changed something with $case"
}

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install"; }
# A second install's programs that record the versions: they record another prefix, so they write.
other=$tmp/other
mkdir -p "$other/bin" "$other/lib"
cp -p "$prefix/bin/qb318-record-versions" "$other/bin/"
cp -pr "$prefix/lib/qb318" "$other/lib/"

# Root's store, which others may read, as /etc/qb318; the README's install steps.
export QB318_REGISTRY_DIR=$tmp/store
mkdir -m 755 "$QB318_REGISTRY_DIR"
store=$QB318_REGISTRY_DIR
register() {
  for module in MemAPI_QB318.so QB318UsbBulk.so; do
    "$prefix/bin/qb318-regsvr" "$prefix/lib/qb318/$module" >/dev/null || fail "registering $module"
  done
  "$prefix/bin/qb318-record-versions" >/dev/null || fail "recording the versions"
}
register
export QB318_LOCK_TIMEOUT=1

# hold FILE [AS...]: a process (of the user AS names) opens FILE to read, as anyone may open a file
# that all may read, and locks it; back once it holds the lock (held=held) or could not (held=refused,
# its words in $tmp/holder.log). The lock is kept until release.
cat >"$tmp/hold.sh" <<'EOF'
#!/bin/sh
flock -x "$1" sh -c 'echo held >"$1"; read -r _ <"$2"' sh "$2" "$3" || echo refused >"$2"
EOF
chmod 755 "$tmp/hold.sh"
hold() {
  local file=$1
  shift
  rm -f "$tmp/held" "$tmp/release"
  mkfifo -m 666 "$tmp/held" "$tmp/release"
  exec {held_fd}<>"$tmp/held" {release_fd}<>"$tmp/release"
  "$@" "$tmp/hold.sh" "$file" "$tmp/held" "$tmp/release" 2>"$tmp/holder.log" &
  holder=$!
  read -r -t 600 -u "$held_fd" held || fail "the holder of $file said nothing"
}
release() {
  echo go >&"$release_fd"
  wait "$holder" || true
  holder=
  exec {held_fd}>&- {release_fd}>&-
  rm -f "$tmp/held" "$tmp/release"
}
# The holder of the earlier lock file, kept while the test goes on (its FIFOs already gone).
earlier_holder=
release_earlier() {
  [ -n "$earlier_holder" ] || return 0
  echo go >&"$earlier_release_fd"
  wait "$earlier_holder" || true
  earlier_holder=
  exec {earlier_held_fd}>&- {earlier_release_fd}>&-
}

lock=$store/machine.hive.lock
if [ "$(id -u)" = 0 ]; then
  member=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # The lock file root made: nobody else may open it, so nobody else can hold it.
  [ "$(stat -c '%U %a' "$lock")" = "root 600" ] || fail "root's lock file is $(stat -c '%U %a' "$lock")"
  hold "$lock" "${member[@]}"
  [ "$held" = refused ] && grep -qF "Permission denied" "$tmp/holder.log" \
    || { release; fail "another user opened root's lock file: $held $(cat "$tmp/holder.log")"; }
  release
  # An ordinary user reads root's versions (as Check for Updates does) without the lock: the
  # versions it would record are there, so it writes nothing, and ends with 0.
  ran "${member[@]}" env "QB318_REGISTRY_DIR=$store" "$prefix/bin/qb318-record-versions"
  [ "$status" = 0 ] || { cat "$tmp/out"; fail "an ordinary user could not read root's versions"; }

  # Each case leaves root's record-versions (of the second install, which writes) and root's
  # uninstall with status 1, a line that names the lock file, and nothing changed.
  printf 'theirs' >"$tmp/elsewhere"
  chown 65534 "$tmp/elsewhere"
  for case in link theirs; do
    rm -f "$lock"
    case $case in
      link)
        ln -s "$tmp/elsewhere" "$lock"
        said="$lock: cannot lock: is a symbolic link"
        ;;
      theirs)
        install -m 644 /dev/null "$lock"
        chown 65534 "$lock"
        hold "$lock" "${member[@]}"
        [ "$held" = held ] || fail "the member could not hold their lock file: $(cat "$tmp/holder.log")"
        said="$lock: cannot lock: owned by another user"
        ;;
    esac
    refused "the lock file $case" "$said" "$other/bin/qb318-record-versions"
    refused "the lock file $case" "$said" "$prefix/bin/qb318-uninstall"
    tail -n 1 "$tmp/out" | grep -qF "the installed versions stay recorded; nothing was done" \
      || { cat "$tmp/out"; fail "the uninstall's last line does not say that nothing was done with the lock file $case"; }
    [ "$(cat "$tmp/elsewhere")" = theirs ] || fail "a writer wrote through the link"
    [ -z "$holder" ] || release
  done
  # As an earlier version made the lock file: readable by everyone. Another user holds its lock
  # before root's first write, and keeps it: the first writer replaces it by one nobody else may
  # open, without waiting for it (the wait would end the run with status 1 and the line above).
  rm -f "$lock"
  install -m 644 /dev/null "$lock"
  earlier=$(stat -c %i "$lock")
  hold "$lock" "${member[@]}"
  [ "$held" = held ] || fail "the member could not hold the earlier lock file: $(cat "$tmp/holder.log")"
  earlier_holder=$holder earlier_release_fd=$release_fd earlier_held_fd=$held_fd
  holder=
  ran "$other/bin/qb318-record-versions"
  [ "$status" = 0 ] || { cat "$tmp/out"; fail "recording the second install's versions ended with $status while the member held the earlier lock file"; }
  grep -qF "recorded in $store/machine.hive for the install in $other" "$tmp/out" \
    || { cat "$tmp/out"; fail "the second install's versions were not recorded"; }
  [ "$(stat -c '%U %a' "$lock")" = "root 600" ] && [ "$(stat -c %i "$lock")" != "$earlier" ] \
    || fail "the earlier lock file stayed: $(stat -c '%U %a %i' "$lock"), $earlier before"
  kill -0 "$earlier_holder" 2>/dev/null || fail "the member's holder of the earlier lock file ended"
  ls "$store" | grep -qvE '^machine\.hive(\.lock)?$|^classes\.hive(\.lock)?$' \
    && fail "the writer left $(ls "$store")"
  release_earlier
  hold "$lock" "${member[@]}"
  [ "$held" = refused ] || { release; fail "another user opened root's new lock file"; }
  release
  "$prefix/bin/qb318-record-versions" >/dev/null || fail "recording the versions again"
else
  echo "uninstall_waits: not root: the cases of another user's lock were not run" >&2
fi

# A stuck writer of root's own holds the user store's lock: the servers' classes are not
# unregistered, so nothing is removed from the prefix.
hold "$store/classes.hive.lock"
[ "$held" = held ] || fail "the test could not hold the classes' lock: $(cat "$tmp/holder.log")"
before=$(listing "$prefix")
ran "$prefix/bin/qb318-uninstall"
release
[ "$status" = 1 ] || { cat "$tmp/out"; fail "the uninstall ended with $status while the classes' lock was held"; }
grep -qF "$store/classes.hive.lock: waited 1 s for this lock, which another process holds" "$tmp/out" \
  || { cat "$tmp/out"; fail "the uninstall did not name the classes' lock"; }
tail -n 1 "$tmp/out" | grep -qF "may stay registered for" \
  || { cat "$tmp/out"; fail "the uninstall's last line does not say the classes may stay"; }
diff <(echo "$before") <(listing "$prefix") >&2 || fail "the uninstall removed files while the classes' lock was held"
"$prefix/bin/qb318-record-versions" >/dev/null || fail "recording the versions again"
store_before=$(listing "$store")

# A program the uninstall runs that does not end: the versions' program waits for the lock (whose
# wait is made long), and is stopped, which no polite signal would end. The uninstall ends it at
# its own bound (made short) and stops there.
hold "$lock"
[ "$held" = held ] || fail "the test could not hold the machine's lock: $(cat "$tmp/holder.log")"
before=$(snapshot)
QB318_LOCK_TIMEOUT=600 QB318_UNINSTALL_TIMEOUT=3 "$prefix/bin/qb318-uninstall" >"$tmp/out" 2>&1 &
uninstall=$!
stopped=
for _ in $(seq 6000); do
  stopped=$(pgrep -P "$uninstall" -f qb318-record-versions || true)
  [ -z "$stopped" ] && kill -0 "$uninstall" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$stopped" ] && kill -STOP "$stopped" 2>/dev/null; then
  # Stopped (or already ended by the uninstall) before the lock is let go.
  for _ in $(seq 6000); do
    state=$(sed -n 's/^State:\s*\(.\).*/\1/p' "/proc/$stopped/status" 2>/dev/null || true)
    [ "$state" != T ] && [ "$state" != t ] && [ -n "$state" ] && [ "$state" != Z ] || break
    sleep 0.1
  done
fi
release
timeout 600 tail --pid="$uninstall" -f /dev/null || fail "the uninstall did not end"
status=0
wait "$uninstall" || status=$?
[ "$status" = 1 ] || { cat "$tmp/out"; fail "the uninstall ended with $status while its program hung"; }
grep -qF "$prefix/bin/qb318-record-versions did not end within 3 s (QB318_UNINSTALL_TIMEOUT sets how long): it was ended" \
  "$tmp/out" || { cat "$tmp/out"; fail "the uninstall did not name the program it waited for"; }
tail -n 1 "$tmp/out" | grep -qF "the installed versions stay recorded; nothing was done" \
  || { cat "$tmp/out"; fail "the uninstall's last line does not say that nothing was done"; }
[ -z "$stopped" ] || [ ! -e "/proc/$stopped" ] || fail "the stopped program was left behind"
diff <(echo "$before") <(snapshot) >&2 || fail "the uninstall changed something while its program hung"

# The uninstall ended by a signal while the program it runs waits for a lock (the user store's,
# held by a stuck writer of root's; the wait made long): started as a terminal starts a command, in
# a process group of its own that Ctrl-C (SIGINT) or a hang-up (SIGHUP) reaches whole, or sent
# SIGTERM alone. qb318-regsvr runs in a group of its own, which neither reaches: the uninstall ends
# it, then itself, by the signal, saying so; nothing is removed from the prefix.
for signal in INT HUP TERM; do
  hold "$store/classes.hive.lock"
  [ "$held" = held ] || fail "the test could not hold the classes' lock: $(cat "$tmp/holder.log")"
  classes_lock=$(stat -c '%d:%i' "$store/classes.hive.lock")
  before=$(listing "$prefix")
  # With the signals' own actions, as a terminal's shell starts a command, whatever this test was
  # started with (a signal ignored then is kept ignored by the uninstall, as nohup means it).
  set -m
  QB318_LOCK_TIMEOUT=600 env --default-signal=HUP,INT,TERM "$prefix/bin/qb318-uninstall" >"$tmp/out" 2>&1 &
  uninstall=$!
  set +m
  # Until its qb318-regsvr has the held lock file open, or the uninstall ended.
  regsvr=
  for _ in $(seq 6000); do
    for child in $(pgrep -P "$uninstall" -f qb318-regsvr || true); do
      for fd in /proc/"$child"/fd/*; do
        [ "$(stat -L -c '%d:%i' "$fd" 2>/dev/null)" = "$classes_lock" ] && regsvr=$child
      done
    done
    [ -z "$regsvr" ] && kill -0 "$uninstall" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$regsvr" ] || { release; cat "$tmp/out"; fail "qb318-regsvr never waited for the classes' lock (SIG$signal)"; }
  if [ "$signal" = TERM ]; then
    kill -TERM "$uninstall"
  else
    kill -"$signal" -- -"$uninstall"
  fi
  timeout 600 tail --pid="$uninstall" -f /dev/null || fail "the uninstall did not end on SIG$signal"
  status=0
  wait "$uninstall" || status=$?
  # Looked at before the lock is let go, which would end a qb318-regsvr left waiting.
  left=$(pgrep -g "$regsvr" || true)
  release
  [ -z "$left" ] || { cat "$tmp/out"; fail "qb318-regsvr (process group $regsvr) was left running after SIG$signal: $left"; }
  [ "$status" = $((128 + $(kill -l "$signal"))) ] || { cat "$tmp/out"; fail "the uninstall ended with $status on SIG$signal"; }
  grep -qF "qb318-uninstall: ended by SIG$signal: $prefix/bin/qb318-regsvr, which it ran, was ended first, with what it started; nothing was removed from $prefix: run it again to finish" "$tmp/out" \
    || { cat "$tmp/out"; fail "the uninstall did not say that SIG$signal ended it and qb318-regsvr"; }
  diff <(echo "$before") <(listing "$prefix") >&2 || fail "the uninstall changed the prefix on SIG$signal"
  # The versions it removed before, back.
  register
done

# A server module that lies, in place of the memory server's: a copy of the USB driver's module
# (regsvr -u: the class it knows stays registered to another module) and one whose unregistering
# says it is done and does nothing. The store still names the memory server's module, which the
# uninstall reads for itself: it ends with status 1, says which module and what to do, and removes
# nothing, the record among it.
memapi=$prefix/lib/qb318/MemAPI_QB318.so
cp -p "$memapi" "$tmp/memapi"
for liar in "$prefix/lib/qb318/QB318UsbBulk.so" "$lying"; do
  cp "$liar" "$memapi"
  chmod 755 "$memapi"
  before=$(listing "$prefix")
  ran "$prefix/bin/qb318-uninstall"
  [ "$status" = 1 ] || { cat "$tmp/out"; fail "the uninstall ended with $status though $memapi stayed registered ($liar)"; }
  tail -n 1 "$tmp/out" | grep -qF "not finished: after unregistering, the registry store of $(id -un) still names $memapi as the server of {" \
    || { cat "$tmp/out"; fail "the uninstall's last line does not name the module still registered ($liar)"; }
  tail -n 1 "$tmp/out" | grep -qF "nothing was removed from $prefix: install the suite there again (cmake --install BUILD --prefix $prefix)" \
    || { cat "$tmp/out"; fail "the uninstall's last line does not say what to do ($liar)"; }
  grep -qF "\"$memapi\"" "$store/classes.hive" || fail "the memory server's class went ($liar)"
  diff <(echo "$before") <(listing "$prefix") >&2 || fail "the uninstall removed files though $memapi stayed registered ($liar)"
  # What the run did unregister and forget, back as before, by the real module.
  cp -p "$tmp/memapi" "$memapi"
  register
  diff <(echo "$store_before") <(listing "$store") >&2 || fail "the store is not as it was ($liar)"
done

# With the real module back, the same command finishes, and the store names nothing of the prefix.
ran "$prefix/bin/qb318-uninstall"
[ "$status" = 0 ] || { cat "$tmp/out"; fail "the uninstall with the real module"; }
tail -n 1 "$tmp/out" | grep -qF "removed the suite from $prefix" || { cat "$tmp/out"; fail "the uninstall did not finish"; }
! grep -qF "$prefix/" "$store/classes.hive" || fail "the store still names the prefix: $(cat "$store/classes.hive")"
[ ! -e "$prefix" ] || [ -z "$(ls -A "$prefix")" ] || fail "the uninstall left $(ls -A "$prefix")"

echo "uninstall_waits: locks of root's that others could hold, a program that hangs and modules that" \
  "lie end the run with status 1, named, nothing changed; the real module uninstalls"
