#!/usr/bin/env bash
# The main job without a display, on the programs of this build tree: it starts the simulator
# and the application on a private X server, saves a picture of the window once the console is
# up, says where, ends by itself with --exit-after-picture and leaves nothing running. Names
# given to it are taken from where it was started; it records the installed versions.
#   main_job_test.sh SOURCE_DIR APP DEVSIM REGSVR MEMAPI_MODULE USBDRIVER_MODULE RECORD_VERSIONS VERSION
set -euo pipefail
source_dir=$1 app=$2 devsim=$3 regsvr=$4 memapi=$5 usbdriver=$6 record=$7 version=$8

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An installed prefix made of this tree's programs.
prefix=$tmp/prefix
mkdir -p "$prefix/bin" "$prefix/lib/qb318" "$prefix/share/qb318/devsim"
ln -s "$app" "$prefix/bin/tarnQuil_QB318"
ln -s "$devsim" "$prefix/bin/qb318-devsim"
ln -s "$regsvr" "$prefix/bin/qb318-regsvr"
ln -s "$record" "$prefix/bin/qb318-record-versions"
ln -s "$memapi" "$prefix/lib/qb318/MemAPI_QB318.so"
ln -s "$usbdriver" "$prefix/lib/qb318/$(basename "$usbdriver")"
ln -s "$source_dir/tools/devsim/testdata/demo-image.hex" "$prefix/share/qb318/devsim/demo-image.hex"

# Nothing of the user's: registry, settings, sockets and kernel objects live here.
mkdir -m 700 "$tmp/runtime"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_RUNTIME_DIR=$tmp/runtime
export QB318_REGISTRY_DIR=$tmp/registry QB318_KOBJ_DIR=$tmp/runtime/kobj
export QB318_DEVICE_SOCKET=$tmp/runtime/device.sock QB318_RUN_DIR=$tmp/run QB318_RUN_WAIT=240
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# The sanitizer build's leak report at exit is not what this test is about.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# A scene named from another folder than the tree's is looked for there: a missing one is
# refused before anything starts.
mkdir -p "$tmp/elsewhere"
cd "$tmp/elsewhere"
status=0
"$source_dir/scripts/run" --installed "$prefix" --exit-after-picture missing.QB318 >"$tmp/out" 2>&1 || status=$?
cat "$tmp/out"
[ "$status" = 2 ] || fail "a missing scene file ended the job with status $status"
grep -qxF "run: no scene file missing.QB318" "$tmp/out" || fail "the missing scene file was not named"
grep -q "device simulator" "$tmp/out" && fail "the job started something for a missing scene file"

# A mistyped prefix is an error, not a job that ran what it found.
status=0
"$source_dir/scripts/run" --installed "$tmp/prefx" --exit-after-picture >"$tmp/out" 2>&1 || status=$?
cat "$tmp/out"
[ "$status" = 2 ] || fail "a prefix without the suite ended the job with status $status"
grep -qxF "run: no installed suite in $tmp/prefx (no bin/tarnQuil_QB318)" "$tmp/out" \
  || fail "the wrong prefix was not named"
grep -q "registered\|device simulator" "$tmp/out" && fail "the job started something for a wrong prefix"

status=0
"$source_dir/scripts/run" --installed "../prefix" --exit-after-picture --picture window.png >"$tmp/out" 2>&1 \
  || status=$?
cat "$tmp/out"
[ "$status" = 0 ] || fail "scripts/run ended with status $status"

picture=$tmp/elsewhere/window.png
grep -qxF "run: the console is up; a picture of the main window: $picture" "$tmp/out" \
  || fail "the job did not say where the picture is"
# The install's record of the versions that Check for Updates compares with.
grep -qF 'key "SOFTWARE" "Orvane" "Kolvarden QB318 Applications"' "$tmp/registry/machine.hive" \
  && grep -qxF "value \"version\" sz \"$version\"" "$tmp/registry/machine.hive" \
  || fail "the installed versions were not recorded"
cd "$tmp"
# A PNG of the main window's size, 485 x 504 (width and height in the IHDR chunk).
[ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG at $picture"
[ "$(od -An -tu1 -j 16 -N 8 "$picture" | tr -s ' ' | sed 's/^ //')" = "0 0 1 229 0 0 1 248" ] \
  || fail "the picture is not 485 x 504"
grep -q "^run: device simulator stopped" "$tmp/out" || fail "the simulator was not stopped"
grep -qi "usage:" "$tmp/out" && fail "a program's usage was printed"

# Nothing it started is left: no process holds the device socket's folder.
for pid in $(pgrep -f "$tmp/" || true); do
  fail "process $pid still runs: $(tr '\0' ' ' </proc/"$pid"/cmdline)"
done

# Ctrl+C as a terminal sends it, to the job's whole process group: the application closes its
# window (writing its settings) before its X server and the simulator go, and the job ends.
rm -rf "$XDG_CONFIG_HOME" "$tmp/run"
status=0
python3 - "$source_dir/scripts/run" "$prefix" "$tmp/ctrl-c" <<'PY' || status=$?
import os, signal, subprocess, sys, time
run, prefix, out = sys.argv[1:]
with open(out, "wb") as log:
    job = subprocess.Popen([run, "--installed", prefix], stdout=log, stderr=subprocess.STDOUT,
                           start_new_session=True,
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    deadline = time.time() + 240
    while b"Ctrl+C ends it" not in open(out, "rb").read():
        if job.poll() is not None or time.time() > deadline:
            job.kill()
            sys.exit("the job did not come up and wait for Ctrl+C")
        time.sleep(0.2)
    os.killpg(job.pid, signal.SIGINT)
    try:
        sys.exit(job.wait(timeout=120))
    except subprocess.TimeoutExpired:
        os.killpg(job.pid, signal.SIGKILL)
        sys.exit("the job did not end on Ctrl+C")
PY
cat "$tmp/ctrl-c"
[ "$status" = 130 ] || fail "after Ctrl+C the job ended with status $status"
grep -q "^run: the mixer application ended" "$tmp/ctrl-c" || fail "the application was not ended"
grep -q "X11 connection broke" "$tmp/run/tarnQuil_QB318.log" && fail "the X server went before the application"
[ -n "$(find "$XDG_CONFIG_HOME" -name qb318_setting.xml)" ] || fail "the application did not write its settings"
for pid in $(pgrep -f "$tmp/" || true); do
  fail "process $pid still runs after Ctrl+C: $(tr '\0' ' ' </proc/"$pid"/cmdline)"
done

echo "main job: passed"
