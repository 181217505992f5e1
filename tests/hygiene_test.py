#!/usr/bin/env python3
"""Runs hygiene.py over small trees that each break one rule, and over a clean one."""
import os
import shutil
import subprocess
import sys
import tempfile

HYGIENE, CLANG_FORMAT_CONFIG = sys.argv[1], sys.argv[2]

CLEAN = {
    'common/a/include/a/A.h': '#pragma once\n\nint a();\n',
    'common/a/src/A.cpp': '#include "a/A.h"\n\nint a()\n{\n    return 1;\n}\n',
    'common/a/CMakeLists.txt': 'add_library(a src/A.cpp)\n',
}

CASES = [
    ('misformatted file', {'common/a/src/A.cpp': '#include "a/A.h"\nint a( ){return 1;}\n'}, 'not formatted'),
    ('include into tests/', {'common/b/src/B.cpp': '#include "../../a/tests/support/Fake.h"\n'},
     "another module's tests/"),
    ('include into src/', {'common/b/src/B.cpp': '#include "../../a/src/Private.h"\n'}, "another module's src/"),
    ('include path into tests/', {'common/b/CMakeLists.txt':
                                  'target_include_directories(b PRIVATE ${PROJECT_SOURCE_DIR}/common/a/tests/support)\n'},
     "another module's tests/"),
    ('tab', {'common/a/include/a/A.h': '#pragma once\n\n\tint a();\n'}, 'tab'),
    ('non-ASCII byte', {'common/a/include/a/A.h': '#pragma once\n\n// caf\u00e9\nint a();\n'}, 'non-ASCII'),
]


def make_tree(root, overrides):
    files = dict(CLEAN)
    files.update(overrides)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    shutil.copy(CLANG_FORMAT_CONFIG, os.path.join(root, '.clang-format'))


def run(overrides):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, overrides)
        r = subprocess.run([sys.executable, HYGIENE, root], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


failures = []
code, out = run({})
if code != 0:
    failures.append(f'clean tree refused: {out}')
# A module's own tests may use its own src/.
code, out = run({'common/a/tests/ATest.cpp': '#include "../src/Private.h"\n'})
if code != 0:
    failures.append(f"own src/ from own tests/ refused: {out}")
for name, overrides, expected in CASES:
    code, out = run(overrides)
    if code == 0 or expected not in out:
        failures.append(f'{name}: exit {code}, output {out!r}')
for f in failures:
    print('FAIL', f)
sys.exit(1 if failures else 0)
