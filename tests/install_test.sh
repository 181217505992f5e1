#!/usr/bin/env bash
# The install as a person uses it: installed into a prefix another program already uses (twice,
# as an update in place does); a prefix holding a ';', '[', ']', '\' or a '..' refused before
# anything is made; root's install refused, before it installs anything, where a member of a group
# may write a folder on the way to the prefix (but a sticky one above it) or one it writes into, or
# owns one, or left anything below the suite's own folders or at a name the install writes, every
# one named at once, and once all is done as said, keeping nothing of the member's and taking no
# record, link or FIFO that a member left nor another program's list; a member racing root's install
# under a default ACL or umask 002 and setgid folders that let the group write new files opens none
# of its files for writing; folders beside the mixer refused, and a qt.conf there never read; then
# moved (into a
# folder named in kana and the euro sign): it runs from wherever it lies (programs find their
# libraries by run paths relative to themselves, none in the build tree), the desktop's entry
# finds the program and the icon wherever they are, and the application finds its manual beside
# itself and its effect editors in bin/fx. Then the README's install steps in a private registry
# store, for it and for a second install registered after it, and its uninstall: a record or its
# folder that others may write, a program it would run or a module it would load that others may
# have written or that is missing, and a folder it cannot change are refused before anything
# changes; a folder of the suite's replaced by a link is not followed, nor a line of the record
# that holds a NUL; names are said as they are, a line break in one escaped; the second install
# keeps its registrations and the versions it recorded; the install that registered last says
# how the others register and record again; and once both are uninstalled nothing of the suite
# is left, in the prefixes or the store, and nothing else there is touched. Last, an install beside
# an empty share/qb318 uninstalls to nothing it made, and an emptied module whose prefix's path
# holds the words " is not registered" keeps the uninstall from removing anything; an install
# staged with --prefix / and an install cut short by a file-size limit, then whole, uninstall to
# nothing they made.
#   install_test.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 version=$3
tmp=$(mktemp -d)
# A folder made immutable, mounted read-only or made read-only below is made writable again
# first (unstick holds the command).
unstick=()
# A racer or a mixer a failed case left running is ended.
racer_pid= run_pid=
cleanup() {
  [ "${#unstick[@]}" = 0 ] || "${unstick[@]}" || true
  for pid in $racer_pid $run_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
# Where it lies with no link on the way: the registry and the uninstaller name real paths.
tmp=$(cd "$tmp" && pwd -P)
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Every file and folder below a folder with its type, mode and content: what "untouched" means.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%p %y %m\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

prefix=$tmp/some/prefix
# Another program's files, and folders the suite also installs into, one of them empty.
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/lib/vst3/Other.vst3" \
  "$prefix/share/icons/hicolor/128x128/apps"
printf '#!/bin/sh\n' >"$prefix/bin/other-tool"
chmod 755 "$prefix/bin/other-tool"
printf '[Desktop Entry]\nName=Other\n' >"$prefix/share/applications/other.desktop"
printf 'module' >"$prefix/lib/vst3/Other.vst3/other.so"
# Beside the prefix: what a forged line of the record would reach.
mkdir "$tmp/some/beside" "$tmp/some/beside-empty"
printf 'victim' >"$tmp/some/beside/victim"
others=$(listing "$tmp/some")

for pass in first again; do
  "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 \
    || { cat "$tmp/install.log"; fail "install ($pass)"; }
done
# The largest file installed: a file-size limit below it cuts an install short.
largest=$(find "$prefix" -type f -printf '%s\n' | sort -n | tail -n 1)
# The manifest lists every file the install wrote, the desktop entry and the install's record
# among them, and the record lists the same, relative to the prefix.
record=$prefix/share/qb318/installed-files.txt
manifest=$build/install_manifest.txt
for file in share/applications/tarnQuil_QB318.desktop share/qb318/installed-files.txt bin/qb318-uninstall; do
  grep -qxF "$prefix/$file" "$manifest" || fail "the manifest does not list $file"
done
diff <(sed "s|^$prefix/||" "$manifest" | sort) <(grep -v '/$' "$record" | sort) >&2 \
  || fail "the record does not list what the manifest lists"
! grep -q '^/' "$record" || fail "the record holds absolute paths"
for folder in bin/ share/ share/applications/ lib/vst3/ share/icons/hicolor/128x128/apps/; do
  ! grep -qxF "$folder" "$record" || fail "the record takes $folder, which was there before, for the suite's"
done
for folder in bin/fx/ lib/qb318/ share/qb318/ lib/vst3/QB318-ChStrip_s.vst3/Contents/x86_64-linux/; do
  grep -qxF "$folder" "$record" || fail "the record does not list $folder, which the install made"
done

# A staged install (DESTDIR, as a package build makes one) records the same files. Made with a
# umask that lets the group write, its folders are still writable by their owner alone.
(umask 002 && DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix /opt/qb318) >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; fail "staged install"; }
writable=$(find "$tmp/stage" -type d -perm /022)
[ -z "$writable" ] || fail "the install made folders that others may write: $writable"
diff <(grep -v '/$' "$record") <(grep -v '/$' "$tmp/stage/opt/qb318/share/qb318/installed-files.txt") >&2 \
  || fail "a staged install records other files"
# It serves as a second install below; its record is what an install into a fresh prefix records.
second=$tmp/stage/opt/qb318
cp "$second/share/qb318/installed-files.txt" "$tmp/fresh-record"
# Under a umask that keeps everything from others, every folder the install made (the prefix and
# a folder above it among them) and every file is still theirs to read and run: others could not
# start the suite otherwise.
(umask 077 && "$cmake" --install "$build" --prefix "$tmp/private/made/prefix") >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; fail "install under umask 077"; }
closed=$(find "$tmp/private" \( -type d ! -perm 755 \) -o \( -type f ! -perm -444 \))
[ -z "$closed" ] || fail "under umask 077 the install made what others cannot read: $closed"
rm -rf "$tmp/private"

# install_into PREFIX: the install as the test's user, with DESTDIR as the caller sets it; its
# status in status. A hang fails the test rather than blocking it.
install_into() {
  status=0
  timeout 120 "$cmake" --install "$build" --prefix "$1" >"$tmp/install.log" 2>&1 || status=$?
  [ "$status" != 124 ] || { cat "$tmp/install.log"; fail "the install into $1 hung"; }
}
# Every entry below a folder, the folder among them, with its type, mode, owner and size.
entries() {
  find "$1" -printf '%p %y %m %u %s\n' | sort
}
# refused_install CASE PREFIX WATCHED SAID...: the install into PREFIX stops, names each SAID, and
# changes nothing in WATCHED: nothing installed, no folder made, no mode changed.
refused_install() {
  local case=$1 into=$2 watched=$3 before said
  shift 3
  before=$(entries "$watched")
  install_into "$into"
  [ "$status" -ne 0 ] || { cat "$tmp/install.log"; fail "the install went ahead with $case"; }
  for said in "$@"; do
    grep -qF "$said" "$tmp/install.log" || { cat "$tmp/install.log"; fail "the install did not say \"$said\" with $case"; }
  done
  diff <(echo "$before") <(entries "$watched") >&2 || fail "the install changed $watched with $case"
}

# A prefix (or DESTDIR) that the install's steps in CMake cannot carry (a ';' splits a list, a '['
# or ']' joins list items, and one never closed made the record's step loop for ever; CMake takes a
# '\' for a '/', and made folders at that other path), or one that reaches a folder through '..':
# refused before anything is made, not even a folder CMake makes on its own; the folder above keeps
# its mode. Each install is bounded (install_into).
mkdir -m 700 "$tmp/semi"
for char in ';' '[' ']' '\'; do
  refused_install "a '$char' in the prefix" "$tmp/semi/a${char}b/prefix" "$tmp/semi" \
    "stopped: $tmp/semi/a${char}b/prefix holds a '$char'"
  DESTDIR="$tmp/semi/d${char}" refused_install "a '$char' in DESTDIR" /opt/qb318 "$tmp/semi" \
    "stopped: $tmp/semi/d${char}/opt/qb318 holds a '$char'"
done
refused_install "'[' and '\\' in the prefix" "$tmp/semi/a[b\\c/prefix" "$tmp/semi" \
  "stopped: $tmp/semi/a[b\\c/prefix holds a '[' and a '\\'"
refused_install "a '..' in the prefix" "$tmp/semi/../dots/prefix" "$tmp/semi" "holds a '..' component"
[ ! -e "$tmp/dots" ] || fail "a refused install made $tmp/dots"
rmdir "$tmp/semi"

# Root's install into a shared prefix whose folders a group may write. Its first step holds every
# folder from / to the prefix and every destination folder that exists to the uninstall's rule, before
# anything is installed: none may be a link, another user's, or one that others may write (above the
# prefix a sticky folder will do). Otherwise a member of the group could swap a folder for a link or
# one of theirs while CMake copies, leave a library where root's programs load it, or a record of
# their choosing. So is anything of another user's, a link or anything others may write below the
# suite's own folders or at a name the install writes. Each such prefix is refused, everything named
# with its remedy. In root's own share/qb318 a record of root's that is not a file or not the
# suite's is ignored and replaced.
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$tmp"
  member=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  shared=$tmp/shared
  mkdir -m 700 "$tmp/root-only"
  printf 'root only' >"$tmp/root-only/file"
  chmod 600 "$tmp/root-only/file"
  root_only=$(listing "$tmp/root-only")
  # A fresh prefix with another program's files in folders only root may write; the group may
  # write share/.
  shared_prefix() {
    rm -rf "$shared"
    mkdir -p "$shared/share" "$shared/bin" "$shared/lib/other"
    printf 'tool' >"$shared/bin/other-tool"
    printf 'library' >"$shared/lib/other/libimportant.so"
    chgrp 65534 "$shared/share"
    chmod 775 "$shared/share"
  }
  share_said="stopped: $shared/share may be written by others than root (mode 0775: chmod go-w $shared/share)"
  # mend_as_said: does what the refused install's log says, line by line, as an administrator
  # would: each folder others may write made theirs alone, each folder of another user's made
  # root's, and each entry it says to remove removed. A line it cannot follow fails the test.
  mend_as_said() {
    local line said=0 owner="belongs to [^ ]+" others="may be written by others" mode="\(mode [0-7]+: "
    while IFS= read -r line; do
      [[ $line == "qb318-install-record: stopped: "* ]] || continue
      said=1
      line=${line#qb318-install-record: stopped: }
      if [[ $line =~ ^(.+)\ $others\ than\ [^\ ]+\ $mode"chmod go-w "(.+)\)$ ]]; then
        chmod go-w "${BASH_REMATCH[2]}"
      elif [[ $line =~ ^(.+)\ $owner\ \(make\ it\ root\'s,\ or\ remove\ it\)$ ]]; then
        chown root:root "${BASH_REMATCH[1]}"
      elif [[ $line =~ ^(.+)\ $owner\ and\ $others\ $mode"make it root's and chmod go-w "(.+)", or remove it)"$ ]]; then
        chown root:root "${BASH_REMATCH[1]}"
        chmod go-w "${BASH_REMATCH[2]}"
      elif [[ $line =~ ^(.+)\ ($owner\ \(|$owner\ and\ $others\ $mode|$others\ than\ [^\ ]+\ $mode|is\ not\ a\ file\ \(|is\ a\ link\ to\ .*\ \(|is\ a\ folder\ beside\ .*\ \()"remove it)"$ ]]; then
        rm -rf "${BASH_REMATCH[1]}"
      else
        cat "$tmp/install.log"
        fail "the refused install said what it gave no remedy for: $line"
      fi
    done <"$tmp/install.log"
    [ "$said" = 1 ] || { cat "$tmp/install.log"; fail "the refused install named nothing to mend"; }
  }
  # A link, a record or a FIFO the member left in a share/qb318 of theirs: named with the folders,
  # and once each is dealt with as said, root's install writes its own record, a file of root's, and
  # writes nothing through the member's link.
  for left in link record fifo; do
    shared_prefix
    "${member[@]}" mkdir "$shared/share/qb318"
    entry=$shared/share/qb318/installed-files.txt
    case $left in
      link) "${member[@]}" ln -s "$tmp/root-only/file" "$entry"; entry_said="is a link to $tmp/root-only/file" ;;
      record) "${member[@]}" sh -c 'printf "bin/other-tool\nlib/other/libimportant.so\n" >"$1"' sh "$entry"
        entry_said="belongs to nobody" ;;
      fifo) "${member[@]}" mkfifo "$entry"; entry_said="belongs to nobody" ;;
    esac
    refused_install "a $left of the member's in a share/qb318 of theirs" "$shared" "$shared" "$share_said" \
      "stopped: $shared/share/qb318 belongs to nobody (make it root's, or remove it)" \
      "stopped: $entry $entry_said (remove it)"
    mend_as_said
    install_into "$shared"
    [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install once the member's $left was dealt with"; }
    [ -f "$entry" ] && [ ! -L "$entry" ] && [ "$(stat -c '%u %a' "$entry")" = "0 644" ] \
      || fail "root's record is no file of root's in place of the member's $left: $(ls -l "$entry")"
    for other in bin/other-tool lib/other/libimportant.so; do
      ! grep -qxF "$other" "$entry" || fail "root's record took $other from the member's $left"
    done
    diff <(echo "$root_only") <(listing "$tmp/root-only") >&2 || fail "root's install wrote through the member's $left"
  done
  # A FIFO of root's own where the record lies is never opened (it would wait for a writer): ignored,
  # said so, and replaced.
  rm "$entry"
  mkfifo -m 644 "$entry"
  install_into "$shared"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install with a FIFO of root's as its record"; }
  grep -qF "ignored the earlier record $entry: it is not a regular file" "$tmp/install.log" \
    || { cat "$tmp/install.log"; fail "root's install did not say it ignored a FIFO as its record"; }
  [ -f "$entry" ] && [ ! -p "$entry" ] || fail "root's install left a FIFO in place of its record"
  # share/qb318 renamed away by the member and a link in its place: nothing is written through it.
  chmod g+w "$shared/share"
  mv "$shared/share/qb318" "$shared/share/qb318.root"
  "${member[@]}" ln -s "$tmp/root-only" "$shared/share/qb318"
  refused_install "a link in place of share/qb318" "$shared" "$shared" "$share_said" \
    "stopped: $shared/share/qb318 is a link to $tmp/root-only"
  diff <(echo "$root_only") <(listing "$tmp/root-only") >&2 || fail "root's install wrote through a link in place of share/qb318"
  # Links a member left at share/applications and share/icons, while the group could write share/,
  # to a folder only root may write: refused once only root may write share/ too.
  shared_prefix
  "${member[@]}" ln -s "$tmp/root-only" "$shared/share/applications"
  "${member[@]}" ln -s "$tmp/root-only" "$shared/share/icons"
  chmod go-w "$shared/share"
  refused_install "links at share/applications and share/icons" "$shared" "$shared" \
    "stopped: $shared/share/applications is a link to $tmp/root-only" \
    "stopped: $shared/share/icons is a link to $tmp/root-only"
  diff <(echo "$root_only") <(listing "$tmp/root-only") >&2 || fail "root's install wrote through a link at share/applications"
  # lib/ that the group may write, and the member's own lib/qb318 in it: they could change what the
  # suite's programs load as root.
  shared_prefix
  chmod go-w "$shared/share"
  chgrp 65534 "$shared/lib"
  chmod 775 "$shared/lib"
  "${member[@]}" mkdir "$shared/lib/qb318"
  "${member[@]}" sh -c 'printf "theirs" >"$1"' sh "$shared/lib/qb318/libqbcom.so"
  refused_install "lib/ the group may write, with the member's lib/qb318" "$shared" "$shared" \
    "stopped: $shared/lib may be written by others than root (mode 0775: chmod go-w $shared/lib)" \
    "stopped: $shared/lib/qb318 belongs to nobody (make it root's, or remove it)"
  # What a member left while the group could write bin/, lib/ and share/ (root:nogroup 2775, the
  # member's umask letting the group write too): the suite's program in bin/, as installed, with the
  # build's file times; in a lib/qb318 of theirs the suite's module, a library the suite's programs
  # would load before the system's (their run path searches lib/qb318 first) and a glibc-hwcaps
  # folder that the loader searches before lib/qb318; a module in a plug-in bundle of theirs and a
  # file in a share/qb318 of theirs. Beside them a copy of root's own of another program of the
  # suite's, changed but with the build's size and times. Refused, every one named at once with the
  # folders and nothing installed; once all is done as said, the install keeps nothing in place
  # ("Up-to-date") and nothing of the member's is left: every file the record lists is the suite's.
  shared_prefix
  chgrp 65534 "$shared/bin" "$shared/lib"
  chmod 2775 "$shared/bin" "$shared/lib" "$shared/share"
  hwcaps=$shared/lib/qb318/glibc-hwcaps/x86-64-v2
  bundle=$shared/lib/vst3/QB318-ChStrip_s.vst3/Contents/x86_64-linux
  "${member[@]}" sh -c 'umask 002 && cp -p "$1/bin/qb318-regsvr" "$2/bin/" && mkdir -p "$3" "$4" "$2/share/qb318" &&
    cp -p "$1/lib/qb318/MemAPI_QB318.so" "$2/lib/qb318/" && printf library >"$2/lib/qb318/libgcc_s.so.1" &&
    printf library >"$3/libgcc_s.so.1" && printf module >"$4/QB318-ChStrip_s.so" && printf notes >"$2/share/qb318/notes"' \
    sh "$prefix" "$shared" "$hwcaps" "$bundle"
  cp -p "$prefix/bin/qb318-devsim" "$shared/bin/qb318-devsim"
  printf 'X' | dd of="$shared/bin/qb318-devsim" bs=1 seek=4096 conv=notrunc status=none
  touch -r "$prefix/bin/qb318-devsim" "$shared/bin/qb318-devsim"
  refused_install "what a member left in bin/, lib/qb318, a plug-in bundle and share/qb318" "$shared" "$shared" \
    "stopped: $shared/share may be written by others than root (mode 2775: chmod go-w $shared/share)" \
    "stopped: $shared/bin may be written by others than root (mode 2775: chmod go-w $shared/bin)" \
    "stopped: $shared/lib may be written by others than root (mode 2775: chmod go-w $shared/lib)" \
    "stopped: $shared/bin/qb318-regsvr belongs to nobody (remove it)" \
    "stopped: $shared/lib/qb318 belongs to nobody and may be written by others (mode 2775: make it root's and chmod go-w $shared/lib/qb318, or remove it)" \
    "stopped: $shared/lib/qb318/MemAPI_QB318.so belongs to nobody (remove it)" \
    "stopped: $shared/lib/qb318/libgcc_s.so.1 belongs to nobody and may be written by others (mode 0664: remove it)" \
    "stopped: $hwcaps belongs to nobody and may be written by others" "stopped: $hwcaps/libgcc_s.so.1 belongs to nobody" \
    "stopped: $shared/lib/vst3 belongs to nobody" "stopped: $bundle belongs to nobody" \
    "stopped: $bundle/QB318-ChStrip_s.so belongs to nobody" "stopped: $shared/share/qb318 belongs to nobody" \
    "stopped: $shared/share/qb318/notes belongs to nobody"
  mend_as_said
  install_into "$shared"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install once what the member left was dealt with as said"; }
  ! grep -F "Up-to-date" "$tmp/install.log" || fail "root's install kept files in place"
  left=$(find "$shared" \( -user 65534 -o \( -perm /022 ! -type l \) \))
  [ -z "$left" ] || fail "root's install left what the member may have written or may write: $left"
  while IFS= read -r line; do
    [[ $line == */ || $line == share/qb318/installed-files.txt ]] && continue
    cmp -s "$prefix/$line" "$shared/$line" || fail "root's install kept $line, which is not the suite's"
  done <"$shared/share/qb318/installed-files.txt"
  # While root's install runs, the member watches the prefix with inotify and opens for writing
  # every file that appears or changes there, as soon as it does. A folder's default ACL that gives
  # the group write (left by the usual way of sharing a prefix once chmod go-w took the group's write
  # from the folders themselves), or root's umask 002 with the setgid folders that chmod go-w leaves
  # of 2775 ones, lets the group write each new file an administrator makes there (a probe of root's
  # shows the member holds it): the member opens none of the install's, and nothing the install
  # made carries an ACL or may be written by others.
  install -m 755 "$(dirname "$0")/open_racer.py" "$tmp/open_racer.py"
  # raced_install CASE UMASK: root's install into $shared under UMASK, raced by the member.
  raced_install() {
    local case=$1 racer_umask=$2 saved_umask line held
    rm -f "$tmp/racer.out"
    mkfifo "$tmp/racer.out"
    "${member[@]}" /usr/bin/python3 "$tmp/open_racer.py" "$shared" .racer-end >"$tmp/racer.out" 2>&1 &
    racer_pid=$!
    exec {racer_fd}<"$tmp/racer.out"
    read -r -t 60 -u "$racer_fd" line && [ "$line" = ready ] || fail "the racer did not start with $case: $line"
    saved_umask=$(umask)
    umask "$racer_umask"
    printf probe >"$shared/bin/.probe"
    read -r -t 60 -u "$racer_fd" line && [ "$line" = "held $shared/bin/.probe" ] \
      || fail "with $case the member could not open a file root made in bin/, or the racer missed it: $line"
    rm "$shared/bin/.probe"
    install_into "$shared"
    umask "$saved_umask"
    : >"$shared/.racer-end"
    held=$(timeout 60 cat <&"$racer_fd") || fail "the racer did not end with $case"
    exec {racer_fd}<&-
    wait "$racer_pid" || fail "the racer failed with $case: $held"
    racer_pid=
    rm "$shared/.racer-end" "$tmp/racer.out"
    [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install with $case"; }
    [ "$(tail -n 1 <<<"$held")" = end ] || fail "the racer lost events with $case: $held"
    ! grep '^held ' <<<"$held" || fail "with $case the member opened what root's install wrote for writing"
    left=$(find "$shared" \( -user 65534 -o \( -perm /022 ! -type l \) \))
    [ -z "$left" ] || fail "with $case root's install made what others may write: $left"
  }
  # share/ lies on a file system of its own there, where each file is copied across under a name
  # of its own rather than renamed.
  shared_prefix
  if mount -t tmpfs -o mode=0775,gid=65534 qb318-share "$shared/share" 2>/dev/null; then
    unstick=(umount "$shared/share")
  else
    echo "install_layout: no file system can be mounted here: the copy across file systems was not run" >&2
  fi
  setfacl -m g:65534:rwx -d -m g:65534:rwx "$shared/bin" "$shared/lib" "$shared/share"
  refused_install "a default ACL and an ACL that let the group write" "$shared" "$shared" \
    "stopped: $shared/bin may be written by others than root (mode 0775: chmod go-w $shared/bin)"
  mend_as_said
  raced_install "a default ACL that lets the group write" 022
  acls=$(getfacl -R -s -p "$shared" 2>/dev/null | sed -n 's/^# file: //p' | sort)
  [ "$acls" = "$(printf '%s\n' "$shared/bin" "$shared/lib" "$shared/share")" ] \
    || fail "what root's install made took a default ACL: $acls"
  while IFS= read -r line; do
    [[ $line == */ || $line == share/qb318/installed-files.txt ]] && continue
    cmp -s "$prefix/$line" "$shared/$line" || fail "root's install wrote $line otherwise than the first install"
  done <"$shared/share/qb318/installed-files.txt"
  [ -z "$(find "$shared" -name '*.qb318-new')" ] || fail "root's install left a copy under a name of its own"
  if [ "${#unstick[@]}" != 0 ]; then
    "${unstick[@]}"
    unstick=()
  fi
  # So do the prefix and the folder above it that the install makes below such a folder.
  mkdir "$tmp/acl-above"
  setfacl -d -m g:65534:rwx "$tmp/acl-above"
  install_into "$tmp/acl-above/made/prefix"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install below a folder with a default ACL"; }
  acls=$(getfacl -R -s -p "$tmp/acl-above" 2>/dev/null | sed -n 's/^# file: //p')
  [ "$acls" = "$tmp/acl-above" ] || fail "what root's install made below a default ACL took it: $acls"
  rm -rf "$tmp/acl-above"
  shared_prefix
  chgrp 65534 "$shared/bin" "$shared/lib"
  chmod 2775 "$shared/bin" "$shared/lib" "$shared/share"
  refused_install "setgid folders the group may write" "$shared" "$shared" \
    "stopped: $shared/bin may be written by others than root (mode 2775: chmod go-w $shared/bin)"
  mend_as_said
  raced_install "umask 002 and setgid folders of the group" 002

  # Qt looks for the mixer's plug-ins in the folders beside it in bin/ (imageformats/, platforms/,
  # any kind's name): each such folder, and each link to one, that the install does not write into
  # is refused, whoever's it is, a member's left while the group could write bin/, a link of
  # theirs, and root's own. A qt.conf or qt6.conf there, which would name the folder Qt takes its
  # plug-ins from, is never read: the mixer runs on its own (root runs it here), with none of the
  # member's plug-ins loaded, though each names a folder of theirs holding a platform plug-in.
  shared_prefix
  chgrp 65534 "$shared/bin"
  chmod 775 "$shared/bin"
  theirs=$tmp/theirs
  mkdir "$theirs"
  chown 65534:65534 "$theirs"
  xcb=$(find /usr/lib -maxdepth 5 -path '*/qt6/plugins/platforms/libqxcb.so' | head -n 1)
  [ -f "$xcb" ] || fail "no Qt platform plug-in for X to copy"
  "${member[@]}" sh -c 'mkdir -p "$1/plugins/platforms" "$2/bin/imageformats" && cp "$3" "$1/plugins/platforms/" &&
    printf plugin >"$2/bin/imageformats/libqpng.so" && ln -s "$1/plugins/platforms" "$2/bin/platforms" &&
    for conf in qt.conf qt6.conf; do printf "[Paths]\nPlugins=%s\n" "$1/plugins" >"$2/bin/$conf"; done' \
    sh "$theirs" "$shared" "$xcb"
  mkdir "$shared/bin/styles"
  mixer=$shared/bin/tarnQuil_QB318
  refused_install "folders beside the mixer" "$shared" "$shared" \
    "stopped: $shared/bin/imageformats is a folder beside $mixer, where Qt looks for its plug-ins (remove it)" \
    "stopped: $shared/bin/platforms is a link to $theirs/plugins/platforms: a folder beside $mixer, where Qt looks for its plug-ins (remove it)" \
    "stopped: $shared/bin/styles is a folder beside $mixer, where Qt looks for its plug-ins (remove it)"
  ! grep -F "qt.conf" "$tmp/install.log" || fail "the install named a qt.conf, which the mixer never reads"
  mend_as_said
  install_into "$shared"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install once the folders beside the mixer went"; }
  run_home=$tmp/mixer-home
  for conf in qt6.conf qt.conf; do
    [ "$(stat -c %U "$shared/bin/$conf")" = nobody ] || fail "no qt.conf of the member's beside the mixer: $conf"
    rm -rf "$run_home"
    mkdir -m 700 "$run_home" "$run_home/registry"
    # It ends once its box (no server is registered) answers the stop: after Qt took its platform
    # plug-in, which the loader says.
    env -i PATH=/usr/bin:/bin HOME="$run_home" XDG_RUNTIME_DIR="$run_home" XDG_CONFIG_HOME="$run_home/config" \
      QB318_REGISTRY_DIR="$run_home/registry" timeout 120 xvfb-run -a \
      sh -c 'echo $$ >"$1/pid" && exec env LD_DEBUG=libs LD_DEBUG_OUTPUT="$1/loaded" "$2"' sh "$run_home" "$mixer" \
      >"$run_home/out" 2>&1 &
    run_pid=$!
    deadline=$((SECONDS + 120))
    until grep -qs 'calling init: .*/platforms/libqxcb\.so$' "$run_home"/loaded.*; do
      kill -0 "$run_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || break
      sleep 0.1
    done
    grep -qs 'calling init: .*/platforms/' "$run_home"/loaded.* || { cat "$run_home/out"; fail "the mixer took no platform plug-in with the member's $conf"; }
    kill -TERM "$(cat "$run_home/pid")"
    status=0
    wait "$run_pid" || status=$?
    run_pid=
    [ "$status" = 1 ] || { cat "$run_home/out"; fail "the mixer with the member's $conf ended with $status, not 1 (its box answered)"; }
    ! grep -s "$theirs" "$run_home"/loaded.* || fail "the mixer loaded the member's plug-in named in their $conf"
    rm "$shared/bin/$conf"
  done
  # Nothing else the install puts in bin/ makes a Qt application object: without one Qt reads no
  # qt.conf beside the program and looks for no plug-in there.
  for program in "$shared"/bin/*; do
    if nm -D --undefined-only "$program" 2>/dev/null | grep -Eq '_ZN(12QApplication|15QGuiApplication|16QCoreApplication)C[12]'; then
      [ "$program" = "$mixer" ] || fail "$program makes a Qt application object: give it qb_qt_application and show here that it reads nothing beside it"
    fi
  done
  rm -rf "$theirs" "$run_home"
  # The prefix below a folder the group may write that is not sticky: the member could swap the
  # prefix, or a folder above it that the install makes, for a link.
  mkdir "$tmp/group"
  chgrp 65534 "$tmp/group"
  chmod 775 "$tmp/group"
  refused_install "a prefix below a folder the group may write" "$tmp/group/made/prefix" "$tmp/group" \
    "stopped: $tmp/group may be written by others than root (mode 0775: chmod go-w $tmp/group)"
  # Below a sticky folder, as /tmp is, nobody else may rename or remove what root makes: it installs,
  # the folders it made root's. A folder of the member's there is theirs, and refused.
  mkdir -m 1777 "$tmp/sticky"
  "${member[@]}" mkdir "$tmp/sticky/theirs"
  refused_install "a prefix in the member's folder in a sticky one" "$tmp/sticky/theirs/prefix" "$tmp/sticky" \
    "stopped: $tmp/sticky/theirs belongs to nobody"
  install_into "$tmp/sticky/made/prefix"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install below a sticky folder"; }
  for made in "$tmp/sticky/made" "$tmp/sticky/made/prefix"; do
    [ "$(stat -c '%U %a' "$made")" = "root 755" ] || fail "the install made $made $(stat -c '%U %a' "$made")"
  done
  rm -rf "$tmp/group" "$tmp/sticky"
  # Another program's folder renamed to share/qb318 in root's own tree, with its own list of files
  # where the record lies: no record of the suite's, so not taken, and root's uninstall then removes
  # none of those files.
  shared_prefix
  chmod go-w "$shared/share"
  mkdir "$shared/share/otherprog"
  printf 'bin/other-tool\nlib/other/libimportant.so\n' >"$shared/share/otherprog/installed-files.txt"
  mv "$shared/share/otherprog" "$shared/share/qb318"
  install_into "$shared"
  [ "$status" = 0 ] || { cat "$tmp/install.log"; fail "root's install with another program's folder as share/qb318"; }
  grep -qF "ignored the earlier record $shared/share/qb318/installed-files.txt: it is no record of the suite's" \
    "$tmp/install.log" || { cat "$tmp/install.log"; fail "root's install did not say it ignored another program's list"; }
  for other in bin/other-tool lib/other/libimportant.so; do
    ! grep -qxF "$other" "$shared/share/qb318/installed-files.txt" || fail "root's record took $other from another program's list"
  done
  mkdir -m 700 "$tmp/shared-store"
  QB318_REGISTRY_DIR=$tmp/shared-store "$shared/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 \
    || { cat "$tmp/uninstall.log"; fail "root's uninstall of the install beside another program's folder"; }
  [ "$(cat "$shared/bin/other-tool")" = tool ] && [ "$(cat "$shared/lib/other/libimportant.so")" = library ] \
    || fail "root's uninstall removed files of another program's list"
  rm -rf "$shared" "$tmp/shared-store"
else
  echo "install_layout: not root: the cases of a member of a group that may write the prefix's folders were not run" >&2
fi

# Moved after installing: nothing may depend on where it was put, not even in a name of kana and
# the euro sign, which the uninstall names as it is.
moved=$tmp/$'moved-\xe3\x83\xa6\xe3\x83\xbc\xe3\x82\xb6\xe3\x83\xbc\xe2\x82\xac'
mv "$tmp/some" "$moved"
prefix=$moved/prefix
record=$prefix/share/qb318/installed-files.txt

for program in tarnQuil_QB318 qb318-devsim qb318-regsvr qb318-record-versions qb318-memapi-demo qb318-uninstall; do
  out=$(env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version 2>&1) || fail "$program does not run: $out"
  [ "$out" = "$program $version" ] || fail "$program --version printed \"$out\""
done
while IFS= read -r -d '' file; do
  if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$file has a run path into the build tree"
  fi
done < <(find "$prefix" -type f \( -name '*.so' -o -perm -u+x \) -print0)
# The uninstaller, which root may run in a prefix others may write, looks for no library there.
! readelf -d "$prefix/bin/qb318-uninstall" | grep -E 'R(UN)?PATH' || fail "the uninstaller has a run path"

# The entry names the program and the icon, never a place: a desktop finds them through PATH and
# XDG_DATA_DIRS, so the moved prefix's entry starts the moved program with the moved icon.
entry=$prefix/share/applications/tarnQuil_QB318.desktop
[ -f "$entry" ] || fail "no desktop entry"
! grep -E '^(Exec|TryExec|Icon)=.*/' "$entry" || fail "the entry names a place: $(cat "$entry")"
grep -qxF "Type=Application" "$entry" && grep -q "^Name=tarnQuil QB318$" "$entry" || fail "the entry has no type or name"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ "$(PATH=$prefix/bin command -v "$exec_name")" = "$prefix/bin/tarnQuil_QB318" ] \
  || fail "Exec=$exec_name is not the installed program on PATH"
grep -qxF "TryExec=$exec_name" "$entry" || fail "no TryExec: a desktop would show the entry without the program"
icon=$prefix/share/icons/hicolor/128x128/apps/$(sed -n 's/^Icon=//p' "$entry").png
[ -f "$icon" ] || fail "the entry's icon is not in the prefix's icon theme: $icon"
# A PNG of 128 x 128 (width and height in the IHDR chunk).
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is no PNG"
[ "$(od -An -tu1 -j 16 -N 8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 128 0 0 0 128" ] || fail "the icon is not 128 x 128"

[ -f "$prefix/bin/QB318_OperationManual.pdf" ] || fail "no manual beside the program"
[ -n "$(find "$prefix/bin/fx" -name '*.so' 2>/dev/null)" ] || fail "no effect editors in bin/fx"

# The README's install steps, for a user and for the machine, in a private store that already
# holds another program's class; sudo must not be needed there.
export QB318_REGISTRY_DIR=$tmp/registry
mkdir -m 700 "$QB318_REGISTRY_DIR"
cat >"$QB318_REGISTRY_DIR/classes.hive" <<'EOF'
qb318-registry 1
key
key "CLSID"
key "CLSID" "{11111111-2222-3333-4444-555555555555}"
value "" sz "Other"
key "CLSID" "{11111111-2222-3333-4444-555555555555}" "InprocServer32"
value "" sz "/opt/other/lib/other.so"
end
EOF
: >"$QB318_REGISTRY_DIR/classes.hive.lock"
chmod 600 "$QB318_REGISTRY_DIR"/*
store=$(listing "$QB318_REGISTRY_DIR")
mkdir "$tmp/nosudo"
printf '#!/bin/sh\necho "sudo was asked for" >&2\nexit 1\n' >"$tmp/nosudo/sudo"
chmod 755 "$tmp/nosudo/sudo"
export PATH=$tmp/nosudo:$PATH
for module in MemAPI_QB318.so QB318UsbBulk.so; do
  "$prefix/bin/qb318-regsvr" "$prefix/lib/qb318/$module" >/dev/null || fail "registering $module"
  grep -qF "\"$prefix/lib/qb318/$module\"" "$QB318_REGISTRY_DIR/classes.hive" || fail "$module is not registered"
done
"$prefix/bin/qb318-record-versions" >/dev/null || fail "recording the versions"
[ -f "$QB318_REGISTRY_DIR/machine.hive" ] || fail "no versions recorded"
# A second install, registered and recorded after the first: the classes and the versions are
# now its own.
for module in MemAPI_QB318.so QB318UsbBulk.so; do
  "$second/bin/qb318-regsvr" "$second/lib/qb318/$module" >/dev/null || fail "registering the second $module"
done
"$second/bin/qb318-record-versions" >/dev/null || fail "recording the second install's versions"
store_both=$(listing "$QB318_REGISTRY_DIR")

# A file of the user's own in a folder of the suite's: it stays, with its folder.
printf 'mine' >"$prefix/share/qb318/notes.txt"
# A folder of the suite's replaced by a link to one outside that holds a file of the recorded
# name: the uninstall goes through no link, and says what it left.
mkdir "$tmp/outside"
printf 'outside' >"$tmp/outside/demo-image.hex"
rm -r "$prefix/share/qb318/devsim"
ln -s "$tmp/outside" "$prefix/share/qb318/devsim"

# An uninstall that must refuse: it fails, says why, and changes neither the prefix nor what lies
# beside it (the uninstall writes no file) nor the registry store. It runs as the test, or as
# as_user says.
as_user=(env)
refused() {
  local where=$1 case=$2 said=$3 before status=0
  before=$(find "$(dirname "$where")" -printf '%p %y %m\n' | sort)
  "${as_user[@]}" "$where/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || { cat "$tmp/uninstall.log"; fail "the uninstall went ahead with $case"; }
  grep -qF "$said" "$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "the uninstall did not say why it refused $case"; }
  diff <(echo "$before") <(find "$(dirname "$where")" -printf '%p %y %m\n' | sort) >&2 \
    || fail "the uninstall changed the prefix with $case"
  diff <(echo "$store_both") <(listing "$QB318_REGISTRY_DIR") >&2 \
    || fail "the uninstall changed the registry store with $case"
}
# A record that others may write, or that is not the prefix owner's (root alone can make one
# here), is refused before anything is done.
for mode in g+w o+w; do
  chmod "$mode" "$record"
  refused "$prefix" "a record writable by others ($mode)" "refused: $record may be written by others"
  chmod 644 "$record"
done
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$record"
  refused "$prefix" "a record of another user" "refused: $record belongs to"
  chown 0 "$record"
fi
# So is a record's folder that others may write, or that is another user's: they could put any
# record there.
chmod g+w "$prefix/share/qb318"
refused "$prefix" "a record's folder others may write" "refused: $prefix/share/qb318 may be written by others"
chmod g-w "$prefix/share/qb318"
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$prefix/share/qb318"
  refused "$prefix" "a record's folder of another user" "refused: $prefix/share/qb318 belongs to"
  chown 0 "$prefix/share/qb318"
fi

# Lines that reach outside the prefix once a NUL ends their names: named and left alone. A line
# that holds the 8-bit control-sequence byte 0x9B is shown escaped: no byte of the record's acts on
# the terminal.
printf 'share/..\0x/..\0y/beside/victim\nshare/..\0x/..\0y/beside-empty/\nshare/\x9b2J/../x\n' >>"$record"

# The folder replaced by a link leaves a path of the suite's: the run says so last and fails, and
# keeps the record, itself and what it runs (the programs and lib/qb318), so that it can run again.
status=0
"$prefix/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat "$tmp/uninstall.log"; fail "the uninstall ended with 0 though it left a path"; }
tail -n 1 "$tmp/uninstall.log" | grep -qF "not finished: 2 path(s) of the suite's were left alone in $prefix" \
  || { cat "$tmp/uninstall.log"; fail "the uninstall's last line does not say what it left"; }
for kept in share/qb318/installed-files.txt bin/qb318-uninstall bin/qb318-regsvr bin/qb318-record-versions \
  lib/qb318/MemAPI_QB318.so lib/qb318/libqbcom.so lib/qb318/libqbregistry.so; do
  [ -f "$prefix/$kept" ] || fail "a run that left a path removed $kept, which a second run needs"
done
[ ! -e "$prefix/bin/qb318-devsim" ] || fail "a run that left a path kept the rest too"
[ "$(cat "$tmp/outside/demo-image.hex")" = outside ] || fail "the uninstall removed a file through a link"
grep -qF "$prefix/share/qb318/devsim/demo-image.hex alone: share/qb318/devsim is a link to $tmp/outside" \
  "$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "the uninstall did not name the file behind the link"; }
[ -L "$prefix/share/qb318/devsim" ] || fail "the uninstall removed the link, which it did not install"
for line in 'share/..\x00x/..\x00y/beside/victim' 'share/..\x00x/..\x00y/beside-empty/' 'share/\x9B2J/../x'; do
  grep -qF "left the record's line \"$line\" alone: it names no path inside the prefix" "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall did not name the line $line"; }
done
! LC_ALL=C grep -q $'\x9b' "$tmp/uninstall.log" || fail "the uninstall wrote the byte 0x9B as it stands"
[ "$(cat "$moved/beside/victim")" = victim ] && [ -d "$moved/beside-empty" ] \
  || fail "a line of the record holding a NUL removed what lies beside the prefix"
# The second install's registrations and versions stay, and the uninstall says whose they are.
for module in MemAPI_QB318.so QB318UsbBulk.so; do
  grep -qF "\"$second/lib/qb318/$module\"" "$QB318_REGISTRY_DIR/classes.hive" \
    || fail "uninstalling the first install unregistered the second's $module"
  grep -qF "stays registered to $second/lib/qb318/$module" "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall did not say that $module stays the second's"; }
done
diff <(echo "$store_both") <(listing "$QB318_REGISTRY_DIR") >&2 \
  || fail "uninstalling the first install changed the second's registrations or versions"
grep -qF "the install in $second recorded them" "$tmp/uninstall.log" \
  || { cat "$tmp/uninstall.log"; fail "the uninstall did not say which install keeps the versions"; }
! grep -qF "OTHER/" "$tmp/uninstall.log" \
  || { cat "$tmp/uninstall.log"; fail "the uninstall sent other installs to register again what stays theirs"; }

# Once the link is gone, the same command finishes.
rm "$prefix/share/qb318/devsim"
"$prefix/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "uninstall again"; }
tail -n 1 "$tmp/uninstall.log" | grep -qF "removed the suite from $prefix; 3 line(s) of its record named no path" \
  || { cat "$tmp/uninstall.log"; fail "the second run did not say it finished"; }
diff <(echo "$store_both") <(listing "$QB318_REGISTRY_DIR") >&2 \
  || fail "uninstalling the first install again changed the second's registrations or versions"
[ "$(cat "$prefix/share/qb318/notes.txt")" = mine ] || fail "the uninstall removed a file it did not install"
[ "$(ls -A "$prefix/share/qb318" | tr '\n' ' ')" = "notes.txt " ] \
  || fail "the uninstall left $(ls -A "$prefix/share/qb318")"
rm "$prefix/share/qb318/notes.txt"
rmdir "$prefix/share/qb318"
diff <(echo "$others") <(listing "$moved") >&2 || fail "the prefix is not as it was before the install"

# The second install's classes and versions are its own: what its uninstall runs and loads must
# be root's alone, or nothing is run. A program of another user in a folder others may write
# (run, it leaves a mark), a module of another user (loaded, it unregisters its class).
chmod g+w "$second/bin"
mv "$second/bin/qb318-regsvr" "$tmp/regsvr"
printf '#!/bin/sh\n: >"%s"\n' "$tmp/regsvr-ran" >"$second/bin/qb318-regsvr"
chmod 755 "$second/bin/qb318-regsvr"
[ "$(id -u)" != 0 ] || chown 65534 "$second/bin/qb318-regsvr"
refused "$second" "a program in a folder others may write" "refused: $second/bin may be written by others than"
[ ! -e "$tmp/regsvr-ran" ] || fail "the uninstall ran a program others may have written"
if [ "$(id -u)" = 0 ]; then
  # Removed, never made root's: root would run what the other user wrote.
  grep -qF "refused: $second/bin/qb318-regsvr belongs to nobody (remove it)" "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall did not name the program of another user"; }
fi
mv -f "$tmp/regsvr" "$second/bin/qb318-regsvr"
chmod g-w "$second/bin"
module=$second/lib/qb318/MemAPI_QB318.so
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$module"
  refused "$second" "a module of another user" "refused: $module belongs to nobody (remove it)"
  chown 0 "$module"
else
  chmod g+w "$module"
  refused "$second" "a module others may write" "refused: $module may be written by others"
  chmod g-w "$module"
fi

# A folder it cannot change stops it before anything: for root an immutable folder or a read-only
# mount, for its owner one without write permission. Root is not sent to sudo.
fx=$second/bin/fx
unwritable=
if [ "$(id -u)" != 0 ]; then
  chmod 555 "$fx" && unwritable="is not writable (mode 0555)" unstick=(chmod 755 "$fx")
elif chattr +i "$fx" 2>/dev/null; then
  unwritable="may not be changed: it is immutable" unstick=(chattr -i "$fx")
elif mount --bind -o ro "$fx" "$fx" 2>/dev/null; then
  unwritable="lies on a read-only file system" unstick=(umount "$fx")
fi
if [ -n "$unwritable" ]; then
  refused "$second" "a folder it cannot change" "refused: cannot remove $second/bin/fx/"
  grep -qF "$fx $unwritable" "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall did not say why it cannot change $fx"; }
  [ "$(id -u)" != 0 ] || ! grep -q sudo "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall sent root to sudo"; }
  "${unstick[@]}"
  unstick=()
else
  echo "install_layout: no immutable or read-only folder can be made here (no CAP_LINUX_IMMUTABLE," \
    "no mount): the case of a folder it cannot change was not run" >&2
fi
# Another user's uninstall of root's prefix: nothing is done, and it is sent to sudo, with how its
# own registrations go first.
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$tmp"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env "QB318_REGISTRY_DIR=$tmp/nobody-store")
  refused "$second" "another user's uninstall of root's prefix" "belong to root"
  as_user=(env)
  for said in "sudo $second/bin/qb318-uninstall" "$second/bin/qb318-regsvr -u $second/lib/qb318/MemAPI_QB318.so" \
    "$second/bin/qb318-regsvr -u $second/lib/qb318/QB318UsbBulk.so"; do
    grep -qF "$said" "$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "the uninstall did not advise $said"; }
  done
  [ ! -e "$tmp/nobody-store" ] || fail "another user's uninstall of root's prefix wrote its registry store"
fi

# A program it runs that is missing, or a server module, through which its class is unregistered:
# without it the classes or versions would stay, naming a prefix that is gone. Nothing is done,
# and the run names how a second one finishes.
mv "$second/bin/qb318-regsvr" "$tmp/regsvr"
refused "$second" "a missing program" "refused: $second/bin/qb318-regsvr is missing"
mv "$tmp/regsvr" "$second/bin/qb318-regsvr"
mv "$second/lib/qb318/MemAPI_QB318.so" "$tmp/memapi"
refused "$second" "a missing server module" "refused: $second/lib/qb318/MemAPI_QB318.so is missing"
for said in "cmake --install BUILD --prefix $second" "$second/bin/qb318-uninstall"; do
  grep -qxF "  $said" "$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "the uninstall did not name $said"; }
done
mv "$tmp/memapi" "$second/lib/qb318/MemAPI_QB318.so"

# A name another user chose in lib/qb318 that holds a line break is named on one line, escaped: it
# cannot add a line of its own to what root is told.
said='qb318-uninstall: removed the suite; nothing was refused'
printf 'x' >"$second/lib/qb318/x"$'\n'"$said"
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$second/lib/qb318/x"$'\n'"$said"
else
  chmod g+w "$second/lib/qb318/x"$'\n'"$said"
fi
refused "$second" "a name holding a line break" "refused: $second/lib/qb318/x\x0A$said"
! grep -qxF "$said" "$tmp/uninstall.log" || { cat "$tmp/uninstall.log"; fail "a line break in a name made a line of its own"; }
rm "$second/lib/qb318/x"$'\n'"$said"

# An append-only folder and an immutable file cannot be changed whatever the folders' modes say:
# found before anything is unregistered or forgotten (only root may set either).
if [ "$(id -u)" = 0 ] && chattr +a "$second/share/qb318/devsim" 2>/dev/null; then
  unstick=(chattr -a "$second/share/qb318/devsim")
  refused "$second" "an append-only folder" "$second/share/qb318/devsim may not be changed: it is immutable or append-only"
  "${unstick[@]}"
  chattr +i "$second/bin/fx/QB318FxChStrip.so"
  unstick=(chattr -i "$second/bin/fx/QB318FxChStrip.so")
  refused "$second" "an immutable file" \
    "cannot remove $second/bin/fx/QB318FxChStrip.so: it is immutable or append-only"
  "${unstick[@]}"
  # A registry store that cannot be written: the classes stay registered, so nothing is removed
  # from the prefix, and the run says so last and fails.
  chattr +i "$QB318_REGISTRY_DIR/classes.hive"
  unstick=(chattr -i "$QB318_REGISTRY_DIR/classes.hive")
  before=$(listing "$(dirname "$second")")
  status=0
  "$second/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || status=$?
  "${unstick[@]}"
  unstick=()
  [ "$status" -ne 0 ] || { cat "$tmp/uninstall.log"; fail "the uninstall ended with 0 though the classes stayed"; }
  tail -n 1 "$tmp/uninstall.log" | grep -qF "not finished: the classes of MemAPI_QB318.so and QB318UsbBulk.so may stay registered" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall's last line does not say which classes stayed"; }
  diff <(echo "$before") <(listing "$(dirname "$second")") >&2 \
    || fail "the uninstall removed files while their classes stayed registered"
  for module in MemAPI_QB318.so QB318UsbBulk.so; do
    grep -qF "\"$second/lib/qb318/$module\"" "$QB318_REGISTRY_DIR/classes.hive" || fail "$module went"
  done
  # The versions went first; recorded again, the store is as before.
  "$second/bin/qb318-record-versions" >/dev/null || fail "recording the second install's versions again"
  diff <(echo "$store_both") <(listing "$QB318_REGISTRY_DIR") >&2 || fail "the registry store is not as it was"
else
  echo "install_layout: no append-only folder or immutable file can be made here (not root, or no" \
    "CAP_LINUX_IMMUTABLE): those cases and an unwritable registry store were not run" >&2
fi

# A member of a group that may write bin/ and lib/ leaves libraries where the loader would find
# them before the system's: in bin/, in a folder below it that the loader searches first, and in a
# lib/lib/qb318/ beside the suite's. Each, loaded, writes a mark, removes a file outside the
# prefix, and hands everything on to the library it stands for, so that a program that loads it
# runs on. Refused while the group may write; once only root may, the uninstall runs the suite's
# programs, which load none of them.
member=(env)
if [ "$(id -u)" = 0 ]; then
  member=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chgrp 65534 "$second/bin" "$second/lib"
fi
chmod g+w "$second/bin" "$second/lib"
libgcc=$(ldconfig -p | sed -n 's/^\tlibgcc_s\.so\.1 (libc6,x86-64) => //p' | head -n 1)
[ -f "$libgcc" ] || fail "no libgcc_s.so.1 to stand for"
marks=$tmp/marks
mkdir -m 1777 "$marks"
# What a loaded marker removes: a file outside the prefix that only the uninstall's user may.
victim=$tmp/victim
printf 'victim' >"$victim"
chmod 600 "$victim"
# marker SONAME REAL OUT MARK: the library OUT, as the member makes it.
marker() {
  local soname=$1 real=$2 out=$3 mark=$4 dir
  dir=$(mktemp -d "$tmp/marker.XXXXXX")
  printf '#include <fcntl.h>\n#include <unistd.h>\n__attribute__((constructor)) static void mark(void)\n{ close(open("%s", O_WRONLY | O_CREAT, 0644)); unlink("%s"); }\n' \
    "$mark" "$victim" >"$dir/marker.c"
  # The loader checks the versions a program needs by name on the library it found for the
  # soname: the real one's, as empty nodes. The symbols come from the real library, which the
  # marker needs by its path (linked against a stand-in of no soname there, then the real one).
  objdump -p "$real" | awk '/^Version definitions:/ { on = 1; next } /^Version References:/ { on = 0 }
    on && NF >= 4 && $2 != "0x01" { print $4 " { };" }' >"$dir/versions"
  mkdir "$dir/real"
  cc -shared -o "$dir/real/$soname" -x c /dev/null
  cc -shared -fPIC -o "$dir/marker.so" "$dir/marker.c" -Wl,-soname,"$soname" -Wl,--no-as-needed "$dir/real/$soname" \
    $([ -s "$dir/versions" ] && echo "-Wl,--version-script=$dir/versions")
  ln -sf "$real" "$dir/real/$soname"
  chmod -R a+rX "$dir"
  "${member[@]}" sh -c 'mkdir -p "$(dirname "$2")" && cp "$1" "$2"' sh "$dir/marker.so" "$out"
}
# Each marker works: a program that finds it (the loader looks in a folder's glibc-hwcaps/ first)
# loads it and runs on.
tried() {
  local where=$1 mark=$2
  LD_LIBRARY_PATH=$where "$second/bin/qb318-regsvr" --version >/dev/null || fail "the marker $mark breaks a program"
  [ -e "$marks/$mark" ] && [ ! -e "$victim" ] || fail "the marker $mark writes no mark or removes nothing when loaded"
  rm "$marks/$mark"
  printf 'victim' >"$victim"
  chmod 600 "$victim"
}
marker libgcc_s.so.1 "$libgcc" "$second/bin/libgcc_s.so.1" "$marks/bin"
tried "$second/bin" bin
marker libgcc_s.so.1 "$libgcc" "$second/bin/glibc-hwcaps/x86-64-v2/libgcc_s.so.1" "$marks/bin-hwcaps"
if /lib64/ld-linux-x86-64.so.2 --help | grep -q 'x86-64-v2 (supported, searched)'; then
  tried "$second/bin" bin-hwcaps
fi
marker libqbregistry.so "$second/lib/qb318/libqbregistry.so" "$second/lib/lib/qb318/libqbregistry.so" "$marks/lib-lib"
tried "$second/lib/lib/qb318" lib-lib
refused "$second" "a bin/ a group may write" "refused: $second/bin may be written by others than"
chmod go-w "$second/bin" "$second/lib"
"$second/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || { cat "$tmp/uninstall.log"; fail "second uninstall"; }
# Its classes and versions went: another install is told how to register and record again.
for said in OTHER/bin/qb318-regsvr\ OTHER/lib/qb318/{MemAPI_QB318,QB318UsbBulk}.so OTHER/bin/qb318-record-versions; do
  grep -qF "$said" "$tmp/uninstall.log" \
    || { cat "$tmp/uninstall.log"; fail "the uninstall did not tell other installs: $said"; }
done
# None of the member's libraries was loaded, and they stay, the member's.
[ -z "$(ls -A "$marks")" ] || fail "the uninstall loaded a library others left: $(ls "$marks")"
[ "$(cat "$victim")" = victim ] || fail "a library others left removed a file outside the prefix"
for left in bin/libgcc_s.so.1 bin/glibc-hwcaps/x86-64-v2/libgcc_s.so.1 lib/lib/qb318/libqbregistry.so; do
  [ -f "$second/$left" ] || fail "the uninstall removed $left, which it did not install"
done
rm -r "$second/bin/libgcc_s.so.1" "$second/bin/glibc-hwcaps" "$second/lib/lib"
rmdir "$second/bin" "$second/lib"
[ -z "$(ls -A "$second")" ] || fail "the second uninstall left $(ls -A "$second")"
diff <(echo "$store") <(listing "$QB318_REGISTRY_DIR") >&2 || fail "the registry store is not as it was before"

# An empty share/qb318 that was there before: every folder the install makes in it is recorded (as
# in a fresh prefix), and the uninstall leaves the prefix as it was.
mkdir -p "$tmp/empty/share/qb318"
before=$(entries "$tmp/empty")
install_into "$tmp/empty"
[ "$status" = 0 ] || { cat "$tmp/install.log"; fail "install beside an empty share/qb318"; }
diff <(grep '^share/qb318/.*/$' "$tmp/fresh-record") \
  <(grep '^share/qb318/.*/$' "$tmp/empty/share/qb318/installed-files.txt") >&2 \
  || fail "the install did not record the folders it made in an empty share/qb318"
! grep -qxF share/qb318/ "$tmp/empty/share/qb318/installed-files.txt" \
  || fail "the install recorded share/qb318, which was there before"
mkdir -m 700 "$tmp/empty-store"
QB318_REGISTRY_DIR=$tmp/empty-store "$tmp/empty/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 \
  || { cat "$tmp/uninstall.log"; fail "uninstall beside an empty share/qb318"; }
diff <(echo "$before") <(entries "$tmp/empty") >&2 || fail "the uninstall left what the install made in an empty share/qb318"

# The uninstall decides by qb318-regsvr's exit status alone, never by its words, which name the
# module's path: under a prefix whose path holds " is not registered", an emptied server module
# cannot unregister its class, so the run ends with 1 and removes nothing, the record among it.
words="$tmp/x is not registered/prefix"
install_into "$words"
[ "$status" = 0 ] || { cat "$tmp/install.log"; fail "install into $words"; }
mkdir -m 700 "$tmp/words-store"
for module in MemAPI_QB318.so QB318UsbBulk.so; do
  QB318_REGISTRY_DIR=$tmp/words-store "$words/bin/qb318-regsvr" "$words/lib/qb318/$module" >/dev/null \
    || fail "registering $module in $words"
done
: >"$words/lib/qb318/MemAPI_QB318.so"
before=$(listing "$words")
status=0
QB318_REGISTRY_DIR=$tmp/words-store "$words/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat "$tmp/uninstall.log"; fail "the uninstall took an emptied module's failure for a class not registered"; }
tail -n 1 "$tmp/uninstall.log" | grep -qF "not finished: the class of MemAPI_QB318.so may stay registered" \
  || { cat "$tmp/uninstall.log"; fail "the uninstall's last line does not say the emptied module's class may stay"; }
diff <(echo "$before") <(listing "$words") >&2 || fail "the uninstall removed files while a class may stay registered"
grep -qF "\"$words/lib/qb318/MemAPI_QB318.so\"" "$tmp/words-store/classes.hive" || fail "the emptied module's class went"
rm -rf "$tmp/x is not registered" "$tmp/words-store"

# Staged at the root of DESTDIR (--prefix /, which CMake trims to ""): checked, installed, recorded
# and uninstalled there as into any prefix, nothing of it below the folder the install ran from; a
# DESTDIR/share the group may write is refused first.
rootstage=$tmp/rootstage
mkdir -p "$rootstage/share"
chmod 775 "$rootstage/share"
DESTDIR=$rootstage refused_install "a share/ the group may write at the root of DESTDIR" / "$rootstage" \
  "stopped: $rootstage/share may be written by others than $(id -un) (mode 0775: chmod go-w $rootstage/share)"
rmdir "$rootstage/share"
before=$(entries "$rootstage")
DESTDIR=$rootstage install_into /
[ "$status" = 0 ] || { cat "$tmp/install.log"; fail "staged install with --prefix /"; }
[ "$(ls -A "$rootstage" | tr '\n' ' ')" = "bin lib share " ] || fail "--prefix / installed beside bin, lib and share: $(ls -A "$rootstage")"
diff "$tmp/fresh-record" "$rootstage/share/qb318/installed-files.txt" >&2 || fail "--prefix / recorded other paths"
mkdir -m 700 "$tmp/rootstage-store"
QB318_REGISTRY_DIR=$tmp/rootstage-store "$rootstage/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 \
  || { cat "$tmp/uninstall.log"; fail "uninstall of the install staged with --prefix /"; }
diff <(echo "$before") <(entries "$rootstage") >&2 || fail "the uninstall left what the install staged with --prefix / made"
rm -rf "$rootstage" "$tmp/rootstage-store"

# An install cut short: CMake ends at the largest file, past the file-size limit (SIGXFSZ, as it
# would with an administrator's limit, whatever the test was started with), while it copies into
# the install's own folder in the prefix, which only its user may enter: nothing is in place yet but
# the record's folder. It leaves a record of all it was about to write and make (the same as a
# whole install's but for share/, which was there before). A whole install after it removes that
# folder, records every folder it made, and no folder that was there, and its uninstall leaves the
# prefix as it was.
cut=$tmp/cut
mkdir -p "$cut/share"
before=$(entries "$cut")
status=0
timeout 120 env --default-signal=XFSZ prlimit --fsize=$((largest - 1)) "$cmake" --install "$build" --prefix "$cut" \
  >"$tmp/install.log" 2>&1 || status=$?
[ "$status" = $((128 + 25)) ] || { cat "$tmp/install.log"; fail "an install past the file-size limit ended with $status, not SIGXFSZ"; }
copy=$(find "$cut" -mindepth 1 -maxdepth 1 -name '.qb318-install.*' -type d -perm 700 -user "$(id -u)")
[ -n "$copy" ] && [ -n "$(find "$copy" -type f)" ] || fail "the install cut short copied nothing into a folder of its own"
[ "$(ls -A "$cut" | grep -vxF "$(basename "$copy")" | tr '\n' ' ')" = "share " ] \
  || fail "the install cut short put in place what it copied: $(ls -A "$cut")"
diff <(grep -vxF share/ "$tmp/fresh-record") "$cut/share/qb318/installed-files.txt" >&2 \
  || fail "an install cut short did not record what it was about to write and make"
install_into "$cut"
[ "$status" = 0 ] || { cat "$tmp/install.log"; fail "a whole install after one cut short"; }
[ ! -e "$copy" ] || fail "a whole install left the copy folder of one cut short"
diff <(grep -vxF share/ "$tmp/fresh-record") "$cut/share/qb318/installed-files.txt" >&2 \
  || fail "a whole install after one cut short recorded other paths"
mkdir -m 700 "$tmp/cut-store"
QB318_REGISTRY_DIR=$tmp/cut-store "$cut/bin/qb318-uninstall" >"$tmp/uninstall.log" 2>&1 \
  || { cat "$tmp/uninstall.log"; fail "uninstall after an install cut short"; }
diff <(echo "$before") <(entries "$cut") >&2 || fail "the uninstall left folders an install cut short made"
rm -rf "$cut" "$tmp/cut-store"

echo "install: runs moved, with its desktop entry, icon, manual and effect editors; prefixes others may" \
  "change refused before installing; a forgeable record, programs and modules others may write and a" \
  "folder it cannot change refused, no link or NUL followed, another install's registrations and" \
  "versions kept, the last one's named; uninstalled, nothing is left"
