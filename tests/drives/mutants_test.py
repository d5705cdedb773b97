#!/usr/bin/env python3
"""The whole finder on damaged images: mutants of wide.disk as FAT12, FAT16
and FAT32, drawn from a fixed seed: boot sector fields, FAT entries,
directory entries (name, attribute, first cluster, size) and truncation.
Each mutant is run with a time bound and must end with exit status 0 (or 2
with the one DOS_DRIVES line, for a file that holds no FAT volume any more),
write nothing else on standard error (so no sanitizer report, in the
sanitizer build) and leave the image as it was.

    mutants_test.py --twinseek PATH --work DIR [--count N] [--seed N]
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import damaged_test  # noqa: E402
import run_cases  # noqa: E402

FORMATS = ("fat12", "fat16", "fat32")
# Fields of the boot sector: offset and width.
BOOT_FIELDS = [(11, 2), (13, 1), (14, 2), (16, 1), (17, 2), (19, 2), (21, 1), (22, 2), (32, 4), (36, 4),
               (40, 2), (44, 4), (510, 2), (0, 1)]
# Fields of a directory entry: offset and width.
ENTRY_FIELDS = [(0, 1), (1, 1), (8, 1), (11, 1), (20, 2), (26, 2), (28, 4)]
TIME_BOUND = 60


def telling(draw, width):
    """A value that damage often leaves, or any value of the width."""
    top = (1 << (8 * width)) - 1
    return draw.choice([0, 1, 2, 3, top, top - 7, top >> 1, 0xE5 & top, 0x2E & top, draw.randint(0, top)])


def mutate(draw, layout, entries, data):
    """Damages data in place; returns a length to cut it to, or None, and the
    offset of the bytes changed."""
    kind = draw.choice(("boot", "fat", "entry", "entry", "cut"))
    if kind == "cut":
        return draw.randrange(0, len(data)), 0
    if kind == "boot":
        at, width = draw.choice(BOOT_FIELDS)
        at += layout.offset
    elif kind == "fat":
        width = 4 if layout.bits == 32 else 2
        fat = layout.offset + layout.reserved * layout.sector
        used = max(8, (len(entries) + 64) * layout.bits // 8)
        at = fat + draw.randrange(0, used)
    else:
        field, width = draw.choice(ENTRY_FIELDS)
        at = draw.choice(entries) + field
    data[at:at + width] = telling(draw, width).to_bytes(width, "little")
    return None, at


def live_entries(layout, data):
    """Offsets of the entries in use in the root and in each directory."""
    slots = list(layout.root_slots_offsets())
    for path in ("::/WIDE", "::/LOOPY", "::/LOOPY/CHILD"):
        slots += layout.dir_slots(path)
    return [at for at in slots if data[at] not in (0x00, 0xE5)]


def digest(path):
    """A hash of the file's size and of its data, read around its holes."""
    h = hashlib.sha256()
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        h.update(b"%d" % size)
        at = 0
        while at < size:
            try:
                at = os.lseek(f.fileno(), at, os.SEEK_DATA)
            except OSError:
                break
            end = os.lseek(f.fileno(), at, os.SEEK_HOLE)
            h.update(b"@%d" % at)
            h.update(os.pread(f.fileno(), end - at, at))
            at = end
    return h.digest()


def run(twinseek, path):
    before = digest(path)
    try:
        r = subprocess.run([twinseek], env=dict(os.environ, DOS_DRIVES="C=" + path), capture_output=True,
                           timeout=TIME_BOUND)
    except subprocess.TimeoutExpired:
        return "no end within %d s" % TIME_BOUND
    if digest(path) != before:
        return "the image changed"
    if r.returncode == 0 and not r.stderr:
        return None
    if r.returncode == 2 and re.match(rb"[\w.-]+: DOS_DRIVES: ", r.stderr) and r.stderr.count(b"\n") == 1:
        return None
    return "exit status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")[:2000])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--count", type=int, default=100, help="mutants of each format")
    parser.add_argument("--seed", type=int, default=1996)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    mutants = []
    for fmt in FORMATS:
        image, offset = run_cases.build_image(damaged_test.DESCRIPTION, fmt, args.work)
        layout = damaged_test.Layout(image, offset)
        with open(image, "rb") as f:
            base = f.read()
        entries = live_entries(layout, base)
        # Mostly zeros: the copies are written sparse, so that they cost little.
        filled = {at for at in range(0, len(base), 4096) if base[at:at + 4096].count(0) != len(base[at:at + 4096])}
        draw = random.Random("%d %s" % (args.seed, fmt))
        for n in range(args.count):
            data = bytearray(base)
            cut, blocks = None, set(filled)
            for _ in range(draw.choice((1, 1, 2, 3))):
                if cut is None:
                    cut, at = mutate(draw, layout, entries, data)
                    blocks.add(at - at % 4096)
            end = len(data) if cut is None else cut
            path = os.path.join(args.work, "mutant-%s-%03d.img" % (fmt, n))
            with open(path, "wb") as f:
                for at in sorted(b for b in blocks if b < end):
                    f.seek(at)
                    f.write(data[at:min(at + 4096, end)])
                f.truncate(end)
            mutants.append(("%s mutant %d" % (fmt, n), path))
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for (name, path), error in zip(mutants, pool.map(lambda m: run(args.twinseek, m[1]), mutants)):
            if error:
                failures += 1
                print("FAIL %s (%s): %s" % (name, path, error))
            else:
                os.remove(path)
    print("%d of %d mutants passed" % (len(mutants) - failures, len(mutants)))
    return 1 if failures or not mutants else 0


if __name__ == "__main__":
    sys.exit(main())
