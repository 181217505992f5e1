#!/usr/bin/env bash
# A build step that runs a program (qb_build_step) as a person's build meets it: one that hangs
# fails the build within its time bound, naming the step and showing what it printed last, and
# leaves no process of its own behind; the program learns that there is no session bus, though
# the build's environment has none and names an accessibility bus.
#   build_step_test.sh CMAKE SOURCE_DIR BUILD_DIR
set -u
cmake=$1 source=$2 build=$3
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
rm -rf "$build"
"$cmake" -S "$source" -B "$build" -G Ninja -DQB_BUILD_STEP_SECONDS=3 >"$build.log" 2>&1 \
  || { cat "$build.log"; echo "FAILED: configure"; exit 1; }

start=$SECONDS
status=0
"$cmake" --build "$build" --target step_that_hangs >"$build.log" 2>&1 || status=$?
took=$((SECONDS - start))
[ "$status" != 0 ] || fail "the build of a step that hangs succeeded"
# 3 s, and 10 s for what does not end on the first signal; the rest is a slow machine's.
[ "$took" -lt 60 ] || fail "the build stopped only after $took s"
grep -qF "build step 'a step that hangs' did not finish within 3 s" "$build.log" \
  || fail "the build did not name the step"
grep -qxF "the last words" "$build.log" || fail "the build did not show what the step printed last"
# The group's signal may still be on its way to the child when the build returns: the child is
# judged once it is gone, or after a bound no dying process needs. Its pid may be taken again
# meanwhile, so only a process still running the step's command counts.
child=$(cat "$build/child.txt" 2>/dev/null || true)
child_runs() {
  [ "$(tr '\0' ' ' <"/proc/$child/cmdline" 2>/dev/null)" = "sleep 3600 " ] \
    && ! grep -q '^State:.*zombie' "/proc/$child/status" 2>/dev/null
}
if [ -z "$child" ]; then
  fail "the step did not start its child"
else
  deadline=$((SECONDS + 60))
  while child_runs && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  if child_runs; then
    kill "$child" 2>/dev/null || true
    fail "the step's child outlived the build by 60 s"
  fi
fi
[ "$failed" = 0 ] || cat "$build.log"

env -u DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS=unix:path=/nowhere "$cmake" --build "$build" --target step_that_looks_for_a_bus \
  >"$build.log" 2>&1 || { cat "$build.log"; fail "the build of a step that looks for a bus"; }
learnt=$(cat "$build/bus.txt" 2>/dev/null || true)
[ "$learnt" = "disabled: none" ] || fail "the step learnt of a bus: '$learnt' (session, accessibility)"

[ "$failed" = 0 ] && echo "build steps: bounded, named, without a bus"
exit "$failed"
