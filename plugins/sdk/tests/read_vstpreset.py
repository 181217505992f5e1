#!/usr/bin/env python3
"""Independent reader of .vstpreset files for the tests.

Prints the class id text, then one line per chunk-list entry: id, offset, size, and the
chunk's bytes in hex. Exits 1 with a reason on stderr when the file breaks the layout the
writer promises: header, chunk data back to back from 48, the list right after them, and
nothing after the list.
"""
import struct
import sys


def fail(reason):
    sys.stderr.write(reason + "\n")
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if len(data) < 48 or data[0:4] != b"VST3":
        fail("no header")
    (version,) = struct.unpack_from("<i", data, 4)
    if version != 1:
        fail("version %d" % version)
    class_id = data[8:40].decode("ascii")
    (list_offset,) = struct.unpack_from("<q", data, 40)
    if data[list_offset:list_offset + 4] != b"List":
        fail("no list at %d" % list_offset)
    (count,) = struct.unpack_from("<i", data, list_offset + 4)
    if list_offset + 8 + 20 * count != len(data):
        fail("list does not end the file")
    print(class_id)
    expected = 48
    for i in range(count):
        cid, offset, size = struct.unpack_from("<4sqq", data, list_offset + 8 + 20 * i)
        if offset != expected:
            fail("chunk %d at %d, expected %d" % (i, offset, expected))
        expected = offset + size
        print(cid.decode("ascii"), offset, size, data[offset:offset + size].hex())
    if expected != list_offset:
        fail("gap before the list")


if __name__ == "__main__":
    main(sys.argv[1])
