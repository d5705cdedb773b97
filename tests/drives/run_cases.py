#!/usr/bin/env python3
"""Runs a table of drive cases through dirlist.

    run_cases.py --dirlist PATH --work DIR CASES

A cases file holds directives at the start of a line and expected output
indented below the directive that makes it:

    image DESCRIPTION FORMAT...   build the description (relative to the cases
                                  file) once per format: fat12, fat16, fat32,
                                  each optionally +mbr; the cases that follow
                                  run on every one of them
    drives VALUE                  DOS_DRIVES for the cases that follow; % is the
                                  image (default C=%)
    find PATTERN MASK             dirlist's own commands, each followed by the
    walk ROOT                     rows it must write; a row's token * takes any
    attr PATH                     one token
    cwd DRIVE
    grid PATTERN                  a table: a "mask" row of masks, then one row per
                                  name with x (found with that mask) or -; a name
                                  found that has no row fails
    crosscheck                    every directory as mdir and mattrib (mtools)
                                  see it: order, names, sizes, stamps to the
                                  minute, r/h/s/a
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MKIMAGE = os.path.join(HERE, "..", "images", "mkimage.py")
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC", MTOOLSRC="/dev/null")


class Failure(Exception):
    pass


def build_image(description, fmt, work):
    fat, _, mbr = fmt.partition("+")
    with open(description, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if line.strip() and not line.lstrip().startswith("#"):
            lines[i] = "format %s%s" % (fat, " mbr" if mbr else "")
            break
    text = "\n".join(lines) + "\n"
    with open(MKIMAGE, "rb") as f:
        key = hashlib.sha256(text.encode() + f.read()).hexdigest()[:16]
    name = "%s-%s-%s" % (os.path.splitext(os.path.basename(description))[0], fmt.replace("+", "-"), key)
    image = os.path.join(work, name + ".img")
    if not os.path.exists(image):
        source = os.path.join(work, name + ".disk")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        partial = image + ".part%d" % os.getpid()
        r = subprocess.run([sys.executable, MKIMAGE, source, partial], capture_output=True, text=True)
        if r.returncode != 0:
            raise Failure("mkimage %s as %s: %s" % (description, fmt, r.stderr))
        os.replace(partial, image)
    return image, 63 * 512 if mbr else 0


def run_dirlist(dirlist, drives, args):
    env = dict(os.environ, DOS_DRIVES=drives, TZ="UTC")
    r = subprocess.run([dirlist] + args, env=env, capture_output=True, timeout=60)
    if r.returncode != 0 or r.stderr:
        raise Failure("dirlist %s ended with %d: %s" % (" ".join(args), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout.decode("latin-1").splitlines()


def rows_match(expected, got):
    if len(expected) != len(got):
        return False
    for e, g in zip(expected, got):
        et, gt = e.split(), g.split()
        if len(et) != len(gt) or any(a != "*" and a != b for a, b in zip(et, gt)):
            return False
    return True


def check_grid(dirlist, drives, pattern, table):
    header = table[0].split()
    if header[0] != "mask":
        raise Failure("a grid begins with its mask row")
    masks = header[1:]
    rows = {}
    for line in table[1:]:
        words = line.split()
        if len(words) != len(masks) + 1 or any(w not in "x-" for w in words[1:]):
            raise Failure("grid row %r does not fit the masks" % line)
        rows[words[0]] = words[1:]
    for column, mask in enumerate(masks):
        out = run_dirlist(dirlist, drives, ["find", pattern, mask])
        found = [line.split()[-1] for line in out if not line.startswith("end ")]
        for name in found:
            if name not in rows:
                raise Failure("mask %s finds %s, which has no grid row" % (mask, name))
        for name, marks in rows.items():
            if (marks[column] == "x") != (name in found):
                raise Failure("mask %s: %s %s" % (mask, name, "not found" if marks[column] == "x" else "found"))


def mtools_directories(image, offset):
    """Each directory's rows as mdir and mattrib give them, keyed by the DOS
    path of the directory (8.3 names)."""
    drive = "%s@@%d" % (image, offset)
    r = subprocess.run(["mdir", "-/", "-a", "-i", drive, "::/"], env=MTOOLS_ENV, capture_output=True, text=True,
                       errors="replace")
    if r.returncode != 0:
        raise Failure("mdir: %s" % r.stderr)
    a = subprocess.run(["mattrib", "-/", "-i", drive, "::/"], env=MTOOLS_ENV, capture_output=True, text=True,
                       errors="replace")
    attributes = {}
    for line in a.stdout.splitlines():
        at = line.find("::/")
        if at >= 0:
            attributes[line[at:].upper()] = "".join(sorted(line[:at].replace(" ", "").lower()))
    dirs = {}
    short = {"::/": "C:\\"}
    current = None
    for line in r.stdout.splitlines():
        if line.startswith("Directory for "):
            long_path = line[len("Directory for "):].rstrip()
            if not long_path.endswith("/"):
                long_path += "/"
            current = (long_path, short[long_path])
            dirs[current[1]] = []
            continue
        if current is None or len(line) < 13 or line.startswith(" ") or not re.match(r".{12} +(\d|<DIR>)", line):
            continue
        name, ext = line[0:8].rstrip(), line[9:12].rstrip()
        rest = line[12:].split(None, 3)
        size = 0 if rest[0] == "<DIR>" else int(rest[0])
        hour, minute = rest[2].split(":")
        longname = rest[3] if len(rest) > 3 else ""
        dos = (name + ("." + ext if ext else "")).upper()
        if dos not in (".", ".."):
            long_name = longname or (name + ("." + ext if ext else ""))
            child_long = current[0] + long_name
            if rest[0] == "<DIR>":
                short[child_long + "/"] = current[1] + dos + "\\"
            flags = attributes.get(child_long.upper(), "")
        else:
            flags = None
        dirs[current[1]].append((dos, size, rest[1], "%02d:%s" % (int(hour), minute), flags))
    return dirs


def crosscheck(dirlist, drives, image, offset):
    dirs = mtools_directories(image, offset)
    if not dirs:
        raise Failure("mdir shows no directory")
    for path, expected in dirs.items():
        out = run_dirlist(dirlist, drives, ["find", path + "*.*", "3F"])
        got = []
        for line in out:
            if line.startswith("end "):
                continue
            attr, date, time, size, _, name = line.split(None, 5)
            attr = int(attr, 16)
            if attr & 0x08:
                continue
            flags = "".join(c for bit, c in ((0x20, "a"), (0x02, "h"), (0x01, "r"), (0x04, "s")) if attr & bit)
            got.append((name, int(size), date, time[:5], flags))
        want = [(n, s, d, t, f if f is not None else g[4]) for (n, s, d, t, f), g in zip(expected, got)]
        if len(expected) != len(got) or want != got:
            lines = ["%s: mtools and dirlist differ" % path, "  mtools:"]
            lines += ["    %r" % (e,) for e in expected]
            lines += ["  dirlist:"] + ["    %r" % (g,) for g in got]
            raise Failure("\n".join(lines))


def parse(path):
    """Blocks of (line number, directive words, indented lines)."""
    blocks = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line[0] in " \t":
                if not blocks:
                    raise Failure("%s:%d: a row before any directive" % (path, number))
                blocks[-1][2].append(line.strip())
            else:
                blocks.append((number, line.split(), []))
    return blocks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("cases")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    where = os.path.dirname(os.path.abspath(args.cases))
    failures = 0
    checks = 0
    variants = []
    drives = "C=%"
    for number, words, rows in parse(args.cases):
        kind = words[0]
        if kind == "image":
            variants = [(fmt,) + build_image(os.path.join(where, words[1]), fmt, args.work) for fmt in words[2:]]
            drives = "C=%"
            continue
        if kind == "drives":
            drives = words[1]
            continue
        for fmt, image, offset in variants:
            label = "%s:%d (%s)" % (os.path.basename(args.cases), number, fmt)
            value = drives.replace("%", image)
            checks += 1
            try:
                if kind in ("find", "walk", "attr", "cwd"):
                    got = run_dirlist(args.dirlist, value, words)
                    if not rows_match(rows, got):
                        raise Failure("%s\n  expected:\n%s\n  got:\n%s" % (
                            " ".join(words), "\n".join("    " + r for r in rows), "\n".join("    " + g for g in got)))
                elif kind == "grid":
                    check_grid(args.dirlist, value, words[1], rows)
                elif kind == "crosscheck":
                    crosscheck(args.dirlist, value, image, offset)
                else:
                    raise Failure("unknown directive %s" % kind)
            except (Failure, subprocess.TimeoutExpired) as e:
                failures += 1
                print("FAIL %s: %s" % (label, e))
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
