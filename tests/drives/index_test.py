#!/usr/bin/env python3
"""A search for one name looks it up, on a FAT image and on a host folder:
in a directory of 5000 names, each search with no wildcard examines a few
entries (dirlist count), finds what a search of the whole directory finds,
and a search with a wildcard still goes through them all.

    index_test.py --dirlist PATH --mkimage PATH --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys

NAMES = 5000
# Entries that one look-up may examine: its name's probe sequence in an
# index with four times as many places as names.
MOST_PER_LOOKUP = 8
MOST_ON_AVERAGE = 1.5

DESCRIPTION = """format fat16 size=16128
label BIGDISK
dir BIG
many BIG count=%d size=1
file BIG/HIDDEN.SYS size=3 attr=h
file BIG/SYSTEM.BIN size=4 attr=s
dir BIG/SUB
""" % NAMES


def count(dirlist, drive, mask, patterns):
    """(found, visited) of each pattern, searched in one run."""
    env = dict(os.environ, DOS_DRIVES="C=" + drive, TZ="UTC")
    r = subprocess.run([dirlist, "count", mask] + patterns, env=env, capture_output=True, timeout=300)
    if r.returncode != 0 or r.stderr:
        raise SystemExit("dirlist count ended with %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
    rows = [line.split(None, 3) for line in r.stdout.decode("latin-1").splitlines()]
    return [(int(found), int(visited)) for _, found, visited, _ in rows]


def find(dirlist, drive, pattern, mask):
    env = dict(os.environ, DOS_DRIVES="C=" + drive, TZ="UTC")
    r = subprocess.run([dirlist, "find", pattern, mask], env=env, capture_output=True, timeout=60)
    return r.stdout.decode("latin-1").splitlines()


def make_folder(root):
    big = os.path.join(root, "BIG")
    os.makedirs(os.path.join(big, "SUB"))
    for i in range(1, NAMES + 1):
        with open(os.path.join(big, "F%04d.DAT" % i), "wb") as f:
            f.write(b"x" * i)
    # Names that differ only in case are both found, in byte order.
    for name in ("Pair.txt", "PAIR.TXT", ".hidden"):
        with open(os.path.join(big, name), "wb") as f:
            f.write(b"p")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--mkimage", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    desc = os.path.join(args.work, "big.disk")
    with open(desc, "w") as f:
        f.write(DESCRIPTION)
    image = os.path.join(args.work, "big.img")
    subprocess.run([sys.executable, args.mkimage, desc, image], check=True)
    folder = os.path.join(args.work, "folder")
    make_folder(folder)

    failures = checks = 0

    def check(what, ok, detail=""):
        nonlocal failures, checks
        checks += 1
        if not ok:
            failures += 1
            print("FAIL %s %s" % (what, detail))

    every = ["C:\\BIG\\F%04d.DAT" % i for i in range(1, NAMES + 1)]
    absent = ["C:\\BIG\\G%04d.DAT" % i for i in range(1, 501)]
    for kind, drive in (("image", image), ("folder", folder)):
        # Every name once, and as many that are not there.
        got = count(args.dirlist, drive, "3F", every + absent)
        found = [f for f, _ in got]
        visits = [v for _, v in got]
        check(kind + ": every name found once, no absent one", found == [1] * NAMES + [0] * len(absent))
        check(kind + ": entries examined per look-up", max(visits) <= MOST_PER_LOOKUP,
              "(most %d)" % max(visits))
        average = sum(visits) / len(visits)
        check(kind + ": entries examined on average", average <= MOST_ON_AVERAGE, "(%.2f)" % average)
        # The counter counts: a wildcard goes through the whole directory.
        (found, visited), = count(args.dirlist, drive, "3F", ["C:\\BIG\\F????.DAT"])
        check(kind + ": a wildcard search", found == NAMES and visited >= NAMES, "(%d, %d)" % (found, visited))

        # The same entries as a search that goes through the directory,
        # under the mask rule: hidden and system files and the
        # subdirectory only with their bit.
        cases = [("C:\\BIG\\f0042.dat", m) for m in ("00", "3F")]
        cases += [("C:\\BIG\\SUB", m) for m in ("00", "10")]
        cases += [("C:\\BIG\\SUB\\.", "10"), ("C:\\BIG\\SUB\\..", "10")]
        if kind == "folder":
            cases += [("C:\\BIG\\pair.TXT", "00"), ("C:\\BIG\\.hidden", "00"), ("C:\\BIG\\.HIDDEN", "02")]
        else:
            cases += [("C:\\BIG\\HIDDEN.SYS", m) for m in ("00", "02")]
            cases += [("C:\\BIG\\SYSTEM.BIN", m) for m in ("02", "04")]
            cases += [("C:\\BIGDISK", m) for m in ("00", "08", "3F")]
        for pattern, mask in cases:
            # The rows of the whole directory that name the entry are the
            # look-up's.
            wide = find(args.dirlist, drive, pattern.rsplit("\\", 1)[0] + "\\*.*", mask)
            name = pattern.rsplit("\\", 1)[1].upper()
            expected = [r for r in wide[:-1] if r.split()[-1].upper() == name] + [wide[-1]]
            got = find(args.dirlist, drive, pattern, mask)
            check("%s: find %s %s" % (kind, pattern, mask), got == expected and len(got) >= 1,
                  "\n  expected %s\n  got %s" % (expected, got))
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
