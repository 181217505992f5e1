#!/usr/bin/env bash
# Every program of the suite that writes files, run as a user runs it under a file-size limit
# (prlimit --fsize=N) that its first file does not fit, and, where it writes several, one that
# an earlier file fits and a later one does not. Each time a file of known contents already lies
# at the name that fails. The program must end with a status of its own (not SIGXFSZ's 153, nor
# any other signal's), say on stderr which file it could not write and that it was "File too
# large", leave that file byte for byte as it was, and leave nothing it began: no new file beside
# it (the suite's ".qb" files, ".part" or ".tmp" ones, or a scratch folder), no file cut at the
# limit anywhere, nothing in its temporary folder. A program of the test's own that lets SIGXFSZ
# end it must be caught.
#   size_limit_test.sh SOURCE_DIR BUILD_DIR XVFB|- NAME=PROGRAM...
# NAME=PROGRAM names each program's file in the build; XVFB is the X server the test host's
# editor runs on ("-": none, and that row is passed over).
set -euo pipefail
source_dir=$1 build_dir=$2 xvfb=$3
shift 3
declare -A program
for pair in "$@"; do
  program[${pair%%=*}]=${pair#*=}
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/plugins/sdk/testsupport/lsan-fonts.supp
unset DISPLAY
failures=0
row=""
fail() {
  echo "FAILED: $row: $*" >&2
  failures=$((failures + 1))
}

# A fresh folder for a row's files, and private temporary and runtime folders for the program.
fresh() {
  rm -rf "$tmp/work" "$tmp/scratch" "$tmp/runtime"
  mkdir -p "$tmp/work" "$tmp/scratch"
  mkdir -m 700 "$tmp/runtime"
  work=$tmp/work
}

# Runs the command (words with @WORK@ standing for the row's folder) under the limit, stderr
# kept in $tmp/err through a pipe (a file would meet the limit itself); the words of launcher,
# when set, start it (outside the limit). Sets status. SIGXFSZ is at its default action, as a
# user's shell leaves it, whatever this test's parent (a shell, a CI runner) did with it: a
# program that lets the signal end it must be seen ending.
launcher=()
run_limited() {
  local limit=$1
  shift
  local words=("${@//@WORK@/$work}")
  set +e
  TMPDIR=$tmp/scratch XDG_RUNTIME_DIR=$tmp/runtime timeout 600 ${launcher[@]+"${launcher[@]}"} \
    env --default-signal=XFSZ prlimit --fsize="$limit" -- "${words[@]}" 2>&1 >/dev/null </dev/null | cat >"$tmp/err"
  status=${PIPESTATUS[0]}
  set -e
}

run_unlimited() {
  local words=("${@//@WORK@/$work}")
  TMPDIR=$tmp/scratch XDG_RUNTIME_DIR=$tmp/runtime timeout 600 "${words[@]}" >/dev/null 2>"$tmp/err" </dev/null \
    || { fail "without a limit it ended with status $?: $(tail -n 5 "$tmp/err")"; return 1; }
}

# What must hold after the limited run: target (under $work) as it was, named by the message.
check() {
  local limit=$1 target=$2 named=$3
  if [ "$status" = 0 ] || [ "$status" -ge 128 ]; then
    fail "ended with status $status (153: SIGXFSZ, 124: did not end): $(tail -n 5 "$tmp/err")"
  fi
  grep -qE -- "$named" "$tmp/err" || fail "the message does not name $named: $(tail -n 5 "$tmp/err")"
  grep -q -- "File too large" "$tmp/err" || fail "the message does not say File too large: $(tail -n 5 "$tmp/err")"
  cmp -s "$work/$target" "$tmp/old" || fail "$target was changed"
  local left
  left=$(find "$work" -mindepth 1 \( -name '.*' -o -name '*.part' -o -name '*.tmp' \) -printf '%P ')
  [ -z "$left" ] || fail "left beside it: $left"
  left=$(find "$work" -type f -size "${limit}c" -printf '%P ')
  [ -z "$left" ] || fail "a file cut at the limit of $limit bytes: $left"
  left=$(find "$tmp/scratch" -mindepth 1 -printf '%P ')
  [ -z "$left" ] || fail "left in its temporary folder: $left"
}

# first NAME LIMIT TARGET NAMED COMMAND...: the first file written, TARGET (relative to the
# row's folder), does not fit LIMIT bytes; NAMED is what the message must name (a pattern).
first() {
  row=$1
  local limit=$2 target=$3 named=$4
  shift 4
  fresh
  mkdir -p "$(dirname "$work/$target")"
  printf 'what %s held before\n' "$target" >"$work/$target"
  cp "$work/$target" "$tmp/old"
  run_limited "$limit" "$@"
  check "$limit" "$target" "$named"
}

# caught NAME LIMIT TARGET NAMED COMMAND...: a row of first's that must fail, SIGXFSZ having
# ended the program (status 153): the test's own fault, which it must see.
caught() {
  local before=$failures
  first "$@" 2>"$tmp/caught"
  if [ "$failures" -gt "$before" ] && grep -q "ended with status 153" "$tmp/caught"; then
    echo "caught, as it must be: $(grep -m 1 "ended with status 153" "$tmp/caught")"
    failures=$before
  else
    failures=$before
    fail "a program that SIGXFSZ ends was not caught (it said: $(cat "$tmp/caught"))"
  fi
}

# later NAME DIR COMMAND...: the command writes several files into DIR (relative to the row's
# folder). A run without a limit shows their sizes. Under a limit between two sizes the files
# below it fit and the first one above it that the command writes does not; each file above it
# holds known contents beforehand. Which is written first is not told by file times (two writes
# may share one tick of the clock): from the largest size down, the first limit under which a
# file below it was made shows one written before one that did not fit.
later() {
  row=$1
  local dir=$2
  shift 2
  fresh
  mkdir -p "$work/$dir"
  run_unlimited "$@" || return 0
  local -a sizes=() names=()
  local length path
  while read -r length path; do
    sizes+=("$length")
    names+=("$path")
  done < <(find "$work/$dir" -maxdepth 1 -type f -printf '%s %P\n' | sort -n)
  local -a distinct
  mapfile -t distinct < <(printf '%s\n' "${sizes[@]}" | sort -nu)
  local k i limit named made
  local -a above
  for ((k = ${#distinct[@]} - 1; k > 0; --k)); do
    limit=$(((distinct[k - 1] + distinct[k]) / 2))
    fresh
    mkdir -p "$work/$dir" "$tmp/old-$row"
    named="" above=()
    for i in "${!names[@]}"; do
      [ "${sizes[$i]}" -gt "$limit" ] || continue
      above+=("${names[$i]}")
      printf 'what %s held before\n' "${names[$i]}" >"$work/$dir/${names[$i]}"
      cp "$work/$dir/${names[$i]}" "$tmp/old-$row/${names[$i]}"
      named+="${named:+|}$(printf '%s' "$dir/${names[$i]}" | sed 's/[.[\*^$()+?{|]/\\&/g')"
    done
    run_limited "$limit" "$@"
    # The one that did not fit and every other above the limit are as they were.
    cp "$tmp/old-$row/${above[0]}" "$tmp/old"
    check "$limit" "$dir/${above[0]}" "($named)"
    for i in "${above[@]:1}"; do
      cmp -s "$work/$dir/$i" "$tmp/old-$row/$i" || fail "$dir/$i was changed"
    done
    rm -rf "$tmp/old-$row"
    # A file that was not there before was written, and fitted.
    made=$(find "$work/$dir" -maxdepth 1 -type f -printf '%P\n' | grep -vxF -f <(printf '%s\n' "${above[@]}") || true)
    [ -n "$made" ] && return 0
  done
  fail "no file is written before one that does not fit"
}

# A program that handles a failed write but not the signal.
caught unguarded 1000 out.bin 'out\.bin' "${program[qb_size_limit_unguarded]}" @WORK@/out.bin

# Pictures.
first app-shot 1000 shots/app-mixer.png 'shots/app-mixer\.png' "${program[qb318-app-shot]}" @WORK@/shots
later app-shot-later shots "${program[qb318-app-shot]}" @WORK@/shots
first console-shot 1000 console.png 'console\.png' "${program[qb318-console-shot]}" @WORK@/console.png
first console-sheet 1000 sheet.png 'sheet\.png' "${program[qb318-console-sheet]}" @WORK@/sheet.png
first effect-window-shot 1000 shots/effect-window-chstrip.png 'effect-window-chstrip\.png' \
  "${program[qb318-effect-window-shot]}" @WORK@/shots
first scene-dialog-shot 1000 shots/store.png 'shots/store\.png' "${program[qb318-scene-dialog-shot]}" @WORK@/shots
later scene-dialog-shot-later shots "${program[qb318-scene-dialog-shot]}" @WORK@/shots
# The picture comes after two downloads of several megabytes: they are what does not fit.
first download-shot 1000 download.png '(setup\.zip|notes\.pdf)' "${program[qb318-download-shot]}" @WORK@/download.png
first update-shot 1000 shots/about.png 'shots/about\.png' "${program[qb318-update-shot]}" @WORK@/shots
later update-shot-later shots "${program[qb318-update-shot]}" @WORK@/shots
first reverb-editor-shot 1000 shots/hall-Large_Hall.png 'shots/hall-Large_Hall\.png' \
  "${program[qb318-reverb-editor-shot]}" @WORK@/shots
later reverb-editor-shot-later shots "${program[qb318-reverb-editor-shot]}" @WORK@/shots
first chstrip-sheet 1000 sheet.png 'sheet\.png' "${program[qb318-chstrip-sheet]}" @WORK@/sheet.png
# Its morph-data tree (512-byte files in a temporary folder) does not fit either.
first chstrip-sheet-tree 500 sheet.png 'qb318-chstrip-sheet-.*/01 Basic\.pzqx' "${program[qb318-chstrip-sheet]}" \
  @WORK@/sheet.png
first drawsheet 1000 sheet.png 'sheet\.png' "${program[qb318-drawsheet]}" @WORK@/sheet.png
first guipages 1000 pages/page-a.png 'pages/page-a\.png' "${program[qb318-guipages]}" @WORK@/pages
later guipages-later pages "${program[qb318-guipages]}" @WORK@/pages
if [ "$xvfb" != - ]; then
  # On an X server of its own, which the limit does not reach.
  launcher=("$source_dir/app/shell/tools/on-private-x" "$xvfb")
  first testhost-editor 1000 editor.png 'editor\.png' "${program[qb318-testhost]}" editor \
    "$build_dir/vst3/QB318-ChStrip_s.vst3" --png @WORK@/editor.png
  launcher=()
fi

# Sounds and measurements.
first reverb-decay-plot 1000 plot/reverb-ir-hall.wav 'plot/reverb-ir-hall\.wav' \
  "${program[qb318-reverb-decay-plot]}" @WORK@/plot
first reverb-decay-grid 100 rows.txt 'rows\.txt' "${program[qb318-reverb-decay-grid]}" --types plate --sizes 0 \
  --rows 0-0 --rates 44100 --jobs 1 --rows-out @WORK@/rows.txt
first chstrip-render 1000 out.wav 'out\.wav' "${program[qb318-chstrip-render]}" --generate impulse --seconds 0.2 \
  @WORK@/out.wav
first reverb-render 1000 out.wav 'out\.wav' "${program[qb318-reverb-render]}" --room --generate impulse \
  --seconds 0.2 --tail 0.2 @WORK@/out.wav
first amp-render 1000 out.wav 'out\.wav' "${program[qb318-amp-render]}" --clean --generate impulse --seconds 0.2 \
  @WORK@/out.wav

# What the build makes with them.
first morphpack 100 documents/"01 Basic.pzqx" 'documents/01 Basic\.pzqx' "${program[qb318-morphpack]}" \
  "$source_dir/plugins/chstrip/morphdata/morphdata.txt" @WORK@/documents
first resgen 1000 art/DEMO_BACK.png 'art/DEMO_BACK\.png' "${program[qb318-resgen]}" \
  --manifest "$source_dir/plugins/gui/tools/demo.manifest" --out @WORK@/art --table @WORK@/art/table.cpp \
  --symbol demo::table
later resgen-later art "${program[qb318-resgen]}" --manifest "$source_dir/plugins/gui/tools/demo.manifest" \
  --out @WORK@/art --table @WORK@/art/table.cpp --symbol demo::table
first tablegen 100 tables/chstrip_frequency.txt 'tables/chstrip_frequency\.txt' "${program[qb318-tablegen]}" \
  --out @WORK@/tables --family chstrip
later tablegen-later tables "${program[qb318-tablegen]}" --out @WORK@/tables
# The extension's skin: its images drawn as the build draws them, then packed.
mkdir -p "$tmp/skin"
skin=$source_dir/extension/resources
TMPDIR=$tmp "${program[qb318-resgen]}" --manifest "$skin/skin/images.manifest" --out "$tmp/skin" >/dev/null
krfpack=("${program[qb318-krfpack]}" --images "$tmp/skin" --skin "$skin/skin/skin.xml" --strings
  "$skin/strings/custompane_strings.xml" "$skin/strings/extension_dq-alert-u.xml" --out @WORK@/pack/table.cpp
  --krf @WORK@/pack/QB318.KRF)
first krfpack 1000 pack/QB318.KRF 'pack/QB318\.KRF' "${krfpack[@]}"
later krfpack-later pack "${krfpack[@]}"
# A manual with one picture (a PPM file, which Qt reads).
mkdir -p "$tmp/manual"
{ printf 'P6\n40 30\n255\n'; head -c 3600 /dev/urandom; } >"$tmp/manual/picture.ppm"
printf '# A manual\n\nText before the picture.\n\n![Picture](picture.ppm)\n' >"$tmp/manual/manual.md"
first manual 1000 manual.pdf 'manual\.pdf' "${program[qb318-manual]}" "$tmp/manual/manual.md" "$tmp/manual" \
  @WORK@/manual.pdf

# The update packages' tools.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$tmp/key.pem" 2>/dev/null
mkdir -p "$tmp/package"
head -c 4096 /dev/urandom >"$tmp/package/setup.bin"
first mkpackage 1000 package.zip 'package\.zip' "$source_dir/tools/fwupdate/qb318-mkpackage" --key "$tmp/key.pem" \
  --version 01030000 @WORK@/package.zip "$tmp/package"
# The installer appends a line to its record: one cut short goes again.
first install 60 install.log 'install\.log' env QB318_INSTALL_LOG=@WORK@/install.log \
  "$build_dir/tools/fwupdate/qb318-install" a-package-name-long-enough

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "every program met the limit as a failed write"
