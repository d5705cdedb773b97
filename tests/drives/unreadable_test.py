#!/usr/bin/env python3
"""Directories inside a folder drive that cannot be read: each gives one line
on standard error, "twinseek: cannot read C:\\PATH: REASON", the first time a
run meets it (the scan and the report walks meet it again), and is skipped
as an empty one: standard output and the exit status are those of the same
tree with those directories empty. Permissions bind a user other than root:
as root, the program runs as nobody.

    unreadable_test.py --twinseek PATH [--twincheck PATH]

With --twincheck, a report of the tree while it could be read is checked
once its directories are locked (sub/LOCKED then 711: entered, never
listed): every file below them is "unreadable", never "missing", and each
directory met gives its line on standard error.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

STAMP = 981173106  # 2001-02-03 04:05:06 UTC
CLOSING = re.compile(rb" DATE: [^\r]*   ELAPSED: [0-9:.]+")

# (path, size): a run in the open and one that reaches into the locked
# directories, so that both report walks pass them.
FILES = [("one.txt", 10), ("two.txt", 10), ("sub/ok/three.txt", 20), ("sub/ok/four.txt", 20),
         ("sub/LOCKED/five.txt", 20), ("sub/LOCKED/deeper/six.txt", 10), ("deep/er/Shut/seven.txt", 10),
         ("names/eight.txt", 20)]
# Directory and mode: none at all, and names but no entering (the entries
# cannot be examined).
LOCKS = [("sub/LOCKED", 0o000), ("deep/er/Shut", 0o000), ("names", 0o444)]

# (what, DOS_DRIVES or None for the working directory, arguments, the lines
# on standard error)
ROWS = [
    ("a drive", "C={top}", [], ["C:\\deep\\er\\Shut", "C:\\names", "C:\\sub\\LOCKED"]),
    ("the working directory as C:", None, [], ["C:\\deep\\er\\Shut", "C:\\names", "C:\\sub\\LOCKED"]),
    ("a second drive, by size alone", "C={empty};D={top}", ["c:", "d:", "/s"],
     ["D:\\deep\\er\\Shut", "D:\\names", "D:\\sub\\LOCKED"]),
]


def lay_out(top, locked):
    """The tree; without locked, the locked directories are there but empty."""
    for path, size in FILES:
        full = os.path.join(top, path)
        if not locked and any(path.startswith(folder + "/") for folder, _ in LOCKS):
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.truncate(size)
        os.utime(full, (STAMP, STAMP))
    for folder, mode in LOCKS:
        os.makedirs(os.path.join(top, folder), exist_ok=True)
        if locked:
            os.chmod(os.path.join(top, folder), mode)
    os.chmod(top, 0o755)


def check_locked_report(work, twinseek, twincheck, runner):
    """What is wrong with TWINCHECK's verdicts on a report made before the
    directories were locked; None when nothing is."""
    tree = os.path.join(work, "checked")
    lay_out(tree, True)
    for folder, _ in LOCKS:
        os.chmod(os.path.join(tree, folder), 0o755)
    env = dict(os.environ, TZ="UTC", DOS_DRIVES="C=" + tree)
    report = subprocess.run([twinseek], env=env, capture_output=True, timeout=120).stdout
    for folder, mode in LOCKS:
        os.chmod(os.path.join(tree, folder), 0o711 if folder == "sub/LOCKED" else mode)
    r = subprocess.run(runner + [twincheck], env=env, input=report, cwd=work, capture_output=True, timeout=120)
    verdicts = re.findall(rb"\r\n (same [0-9]+|differs|missing|unreadable) +(C:\\[^\r]*)", r.stdout)
    locked = tuple(b"C:\\" + folder.replace("/", "\\").encode() + b"\\" for folder, _ in LOCKS)
    wrong = [(v, p) for v, p in verdicts if (v == b"unreadable") != p.startswith(locked)]
    lines = sorted(r.stderr.decode(errors="replace").splitlines())
    want = sorted("twincheck: cannot read C:\\%s: Permission denied" % folder.replace("/", "\\")
                  for folder, _ in LOCKS)
    if len(verdicts) != len(FILES) or wrong or lines != want or r.returncode != 1:
        return "verdicts %r, standard error %r, status %d; expected the locked files unreadable, %r" % (
            wrong or verdicts, lines, r.returncode, want)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--twincheck")
    args = parser.parse_args()
    runner = []
    if os.geteuid() == 0:
        if not shutil.which("setpriv"):
            print("SKIP unreadable directories: running as root without setpriv")
            return 0
        runner = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
    work = tempfile.mkdtemp(prefix="unreadable-")
    os.chmod(work, 0o755)
    top, plain, empty = (os.path.join(work, name) for name in ("top", "plain", "empty"))
    failures = checks = 0
    try:
        lay_out(top, True)
        lay_out(plain, False)
        os.mkdir(empty)
        # Where the other user can run it from.
        program = shutil.copy(args.twinseek, work)
        for mode, extra in (("watched", {}), ("checked by stat", {"DOS_DRIVE_WATCHES": "0"})):
            for what, drives, arguments, lines in ROWS:
                env = dict(os.environ, TZ="UTC", **extra)
                env.pop("DOS_DRIVES", None)
                runs = []
                for tree in (top, plain):
                    if drives is not None:
                        env["DOS_DRIVES"] = drives.format(top=tree, empty=empty)
                    runs.append(subprocess.run(runner + [program] + arguments, env=env, cwd=tree,
                                               capture_output=True, timeout=120))
                locked, open_tree = runs
                expected = "".join("twinseek: cannot read %s: Permission denied\n" % line for line in lines)
                checks += 1
                if (locked.stderr.decode(errors="replace"), locked.returncode) != (expected, 0):
                    failures += 1
                    print("FAIL %s, %s: standard error %r, status %d\n  expected %r" % (
                        mode, what, locked.stderr, locked.returncode, expected))
                checks += 1
                if (CLOSING.sub(b"", locked.stdout) != CLOSING.sub(b"", open_tree.stdout) or open_tree.stderr
                        or b"Found 2 runs" not in locked.stdout):
                    failures += 1
                    print("FAIL %s, %s: the report differs from that of the tree with those directories empty"
                          "\n  locked: %r\n  empty:  %r\n  %r" % (mode, what, locked.stdout[-400:],
                                                                  open_tree.stdout[-400:], open_tree.stderr))
        if args.twincheck:
            checks += 1
            problem = check_locked_report(work, args.twinseek, shutil.copy(args.twincheck, work), runner)
            if problem:
                failures += 1
                print("FAIL TWINCHECK: " + problem)
    finally:
        for tree in (top, os.path.join(work, "checked")):
            for folder, _ in LOCKS:
                if os.path.isdir(os.path.join(tree, folder)):
                    os.chmod(os.path.join(tree, folder), 0o755)
        shutil.rmtree(work, ignore_errors=True)
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
