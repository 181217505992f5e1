#!/usr/bin/env bash
# The Release stage's check of the main job's binaries (scripts/main-job-binaries.bash, as
# scripts/test runs it) on builds and staging prefixes of its own: it passes only where it
# compared every program and module installed, and otherwise fails with a line that says why.
#   main_job_binaries_test.sh SOURCE_DIR
set -u
source "$1/scripts/main-job-binaries.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# A build of three programs, all installed, with a script and a link beside them in the prefix.
fresh() {
  rm -rf "$tmp/build" "$tmp/stage" "$tmp/sums"
  mkdir -p "$tmp/build/bin" "$tmp/stage/bin" "$tmp/stage/lib"
  local name
  for name in one two three; do
    # Programs that differ, as a build's do.
    { cat /bin/true; echo "$name"; } >"$tmp/build/bin/$name"
    cp "$tmp/build/bin/$name" "$tmp/stage/bin/$name"
    echo "$tmp/build/bin/$name" >>"$tmp/build/list.txt"
  done
  printf '#!/bin/sh\n' >"$tmp/stage/bin/a-script"
  ln -s ../bin/one "$tmp/stage/lib/a-link"
  printf 'QB_INSTALLED_BINARIES_LIST:INTERNAL=%s\n' "$tmp/build/list.txt" >"$tmp/build/CMakeCache.txt"
}

# row NAME STATUS BEFORE AFTER EXPECTED...: notes the build's binaries and checks them as the
# Release stage does, after BEFORE (a command) changed the build and AFTER the noted files; the
# check ends with STATUS and says each EXPECTED line (a fixed string).
row() {
  local name=$1 want=$2 before=$3 after=$4
  shift 4
  fresh
  eval "$before"
  note_main_job_binaries "$tmp/build" "$tmp/sums" >"$tmp/out" 2>&1
  eval "$after"
  local status=0 expected missing=""
  check_main_job_binaries "$tmp/sums" "$tmp/stage" >>"$tmp/out" 2>&1 || status=$?
  for expected in "$@"; do
    grep -qF -- "$expected" "$tmp/out" || missing+=" '$expected'"
  done
  if [ "$status" != "$want" ] || [ -n "$missing" ]; then
    echo "FAILED: $name: status $status (wanted $want), did not say$missing; said:"
    sed 's/^/  /' "$tmp/out"
    failed=1
  else
    echo "$name:"
    sed 's/^/  /' "$tmp/out"
  fi
}

row every-binary-compared 0 : : "holds the main job's 3 programs and modules as it built them"
row list-missing 1 'rm "$tmp/build/list.txt"' : "list of the installed binaries, $tmp/build/list.txt, is missing" \
  "no checksums of the main job's binaries"
row list-not-named 1 'rm "$tmp/build/CMakeCache.txt"' : "names no list of the installed binaries" \
  "no checksums of the main job's binaries"
row list-empty 1 ': >"$tmp/build/list.txt"' : "no checksums of the main job's binaries"
row list-short 1 'sed -i "/two/d" "$tmp/build/list.txt"' : \
  "2 checksums of the main job's binaries for 3 programs and modules installed in $tmp/stage; not compared:" \
  "  bin/two"
row nothing-installed 1 : 'rm -r "$tmp/stage"' "no programs or modules installed in $tmp/stage"
row relinked 1 : 'echo again >>"$tmp/build/bin/two"' "rebuilt what the main job built" "$tmp/build/bin/two"
[ "$failed" = 0 ] && echo "the check compared every installed binary or failed saying why"
exit "$failed"
