#!/usr/bin/env python3
"""Tree-wide hygiene: format, tabs, non-ASCII bytes, and reaches into another module's src/ or tests/.

Usage: hygiene.py ROOT [--clang-format PATH]
Exits 1 and names every offending file and line; 0 when the tree is clean.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

CODE = ('.h', '.hpp', '.cpp', '.c')
CMAKE = ('.cmake',)
# Folders whose files may hold non-ASCII text (translations, test data, resources).
TEXT_FOLDERS = ('translations', 'resources', 'testdata')
PRIVATE = ('src', 'tests')


def list_files(root):
    try:
        out = subprocess.run(['git', '-C', root, 'ls-files', '--cached', '--others', '--exclude-standard'],
                             check=True, capture_output=True, text=True).stdout
        files = [f for f in out.splitlines() if os.path.isfile(os.path.join(root, f))]
        if files:
            return files
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if not d.startswith('.') and d != 'build']
        for name in filenames:
            files.append(os.path.relpath(os.path.join(dirpath, name), root))
    return files


def is_code(f):
    return f.endswith(CODE)


def is_cmake(f):
    return f.endswith(CMAKE) or os.path.basename(f) == 'CMakeLists.txt'


def module_of(path):
    """The module a repository path belongs to: the part before its first src/ or tests/ folder,
    else its folder (a CMake file at a module's root, or in its tests/)."""
    parts = path.split('/')
    for i, part in enumerate(parts[:-1]):
        if part in PRIVATE:
            return '/'.join(parts[:i])
    return '/'.join(parts[:-1])


def private_module(path):
    """The module whose src/ or tests/ `path` lies in, or None."""
    parts = path.split('/')
    for i, part in enumerate(parts):
        if part in PRIVATE and i > 0:
            return '/'.join(parts[:i])
    return None


def reach(owner_file, target, root):
    """A message when `target` (a repository path) is another module's src/ or tests/."""
    target = os.path.normpath(target)
    if target.startswith('..'):
        return None
    other = private_module(target)
    if other is None:
        return None
    own = module_of(owner_file)
    if own == other or own.startswith(other + '/'):
        return None
    kind = 'tests/' if '/tests' in '/' + target[len(other):] else 'src/'
    return f"reaches into another module's {kind} ({target})"


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CMAKE_PATH = re.compile(
    r'\$\{(CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_LIST_DIR|PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}([A-Za-z0-9_./-]*)'
    r'|(?<![\w$/{.-])((?:\.\./)+[A-Za-z0-9_./-]*)')


def check_includes(f, text, root, problems):
    here = os.path.dirname(f)
    for n, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m and '../' in m.group(1):
            msg = reach(f, os.path.join(here, m.group(1)), root)
            if msg:
                problems.append(f'{f}:{n}: include {msg}')


def check_cmake(f, text, root, problems):
    here = os.path.dirname(f)
    for n, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith('#'):
            continue
        for m in CMAKE_PATH.finditer(line):
            if m.group(1):
                base = here if m.group(1).startswith('CMAKE_CURRENT') else ''
                target = os.path.join(base, m.group(2).lstrip('/'))
            else:
                target = os.path.join(here, m.group(3))
            msg = reach(f, target, root)
            if msg:
                problems.append(f'{f}:{n}: path {msg}')


def check_format(root, files, clang_format, problems):
    if not files:
        return
    batches = [files[i:i + 50] for i in range(0, len(files), 50)]

    def run(batch):
        return subprocess.run([clang_format, '--dry-run', '--Werror', '--style=file'] + batch,
                              cwd=root, capture_output=True, text=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for r in pool.map(run, batches):
            if r.returncode != 0:
                bad = sorted(set(re.findall(r'^([^\s:]+):\d+:\d+: (?:error|warning)', r.stderr, re.M)))
                for b in bad:
                    problems.append(f'{b}: not formatted (clang-format -i {b})')
                if not bad:
                    problems.append('clang-format failed: ' + r.stderr.strip()[:500])


def find_clang_format(given):
    if given:
        return given
    for name in ('clang-format', 'clang-format-14', 'clang-format-15', 'clang-format-16'):
        path = shutil.which(name)
        if path:
            return path
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('root')
    ap.add_argument('--clang-format', default=None)
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    files = list_files(root)
    problems = []
    for f in files:
        if not (is_code(f) or is_cmake(f)):
            continue
        with open(os.path.join(root, f), 'rb') as fh:
            data = fh.read()
        if b'\t' in data:
            problems.append(f'{f}: tab')
        if any(b > 0x7F for b in data) and not any(part in TEXT_FOLDERS for part in f.split('/')):
            problems.append(f'{f}: non-ASCII byte')
        text = data.decode('utf-8', errors='replace')
        if is_code(f):
            check_includes(f, text, root, problems)
        else:
            check_cmake(f, text, root, problems)
    clang_format = find_clang_format(args.clang_format)
    if clang_format is None:
        problems.append('clang-format not found (scripts/setup-deps installs it)')
    else:
        check_format(root, [f for f in files if is_code(f)], clang_format, problems)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
