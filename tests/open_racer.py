#!/usr/bin/python3
"""Opens for writing, at once, every file that appears or changes below a folder, as another user
racing an install would: it watches the folder and each folder below it (those made later too)
with inotify, and tries each file it is told of, and each file in a folder as soon as it watches
it, keeping every descriptor it gets.

    open_racer.py FOLDER END

Prints "ready" once it watches, "held PATH" for each file it opened for writing as it does, and
ends once END appears in FOLDER, printing "end" (or "lost events" when the kernel's queue ran
over and something may have been missed). The test's own: it runs as the member of a group."""
import ctypes
import os
import struct
import sys

IN_ATTRIB = 0x004
IN_MOVED_TO = 0x080
IN_CREATE = 0x100
IN_Q_OVERFLOW = 0x4000
IN_ISDIR = 0x40000000
IN_DONT_FOLLOW = 0x02000000
WATCHED = IN_ATTRIB | IN_MOVED_TO | IN_CREATE | IN_DONT_FOLLOW

libc = ctypes.CDLL(None, use_errno=True)
inotify = libc.inotify_init1(os.O_CLOEXEC)
if inotify < 0:
    sys.exit("open_racer: inotify_init1: " + os.strerror(ctypes.get_errno()))
folders = {}  # watch descriptor: folder
held = {}  # path: descriptor


def say(line):
    print(line, flush=True)


def try_open(path):
    if path in held:
        return
    try:
        held[path] = os.open(path, os.O_WRONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY)
        say("held " + path)
    except OSError:
        pass


def watch(folder):
    """Watches the folder, then tries what it holds already: what came before the watch."""
    wd = libc.inotify_add_watch(inotify, os.fsencode(folder), WATCHED)
    if wd < 0:
        return
    folders[wd] = folder
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return
    for entry in entries:
        if entry.is_dir(follow_symlinks=False):
            watch(entry.path)
        elif entry.is_file(follow_symlinks=False):
            try_open(entry.path)


top, end = sys.argv[1], sys.argv[2]
watch(top)
say("ready")
while True:
    data = os.read(inotify, 1 << 16)
    at = 0
    while at < len(data):
        wd, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16 : at + 16 + length].rstrip(b"\0").decode(errors="surrogateescape")
        at += 16 + length
        if mask & IN_Q_OVERFLOW:
            say("lost events")
            continue
        folder = folders.get(wd)
        if folder is None or not name:
            continue
        path = os.path.join(folder, name)
        if folder == top and name == end:
            say("end")
            sys.exit(0)
        if mask & IN_ISDIR:
            if mask & (IN_CREATE | IN_MOVED_TO):
                watch(path)
        else:
            try_open(path)
