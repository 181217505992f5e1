#!/usr/bin/env python3
"""usage: shipped_symbols.py BINARY...

Fails when a binary carries code of the tests: symbols of the test namespace, of GoogleTest or
of a test double (fakes, stubs, recorders). Each binary that does is named with the number of
such symbols and a few of them. A binary without a symbol table fails too: it could not be
looked at."""

import re
import subprocess
import sys

TEST_CODE = re.compile(
    r"(^|[^\w:])(qb::test::|testing::)"
    r"|\b(Fake[A-Z]\w*|Stub[A-Z]\w*|CountedUnknown|NotImplementedMemApi|\w+Recorder)\b"
)
# The sanitizer runtimes that sanitizer builds link in have fakes of their own (FakeStack).
RUNTIME = re.compile(r"\b__(asan|lsan|ubsan|tsan|msan|sanitizer|interception)::")


def symbols(path):
    run = subprocess.run(["nm", "-C", path], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    return [line.split(" ", 2)[-1] for line in run.stdout.splitlines()]


def main(paths):
    if not paths or paths[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if paths else 2
    failed = 0
    for path in paths:
        names = symbols(path)
        if not names:
            print(f"{path}: no symbols to look at")
            failed = 1
            continue
        found = sorted({n for n in names if TEST_CODE.search(n) and not RUNTIME.search(n)})
        if found:
            failed = 1
            print(f"{path}: {len(found)} symbols of test code, such as")
            for name in found[:5]:
                print(f"    {name}")
    if not failed:
        print(f"no test code in {len(paths)} binaries")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
