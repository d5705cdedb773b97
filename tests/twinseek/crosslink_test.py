#!/usr/bin/env python3
"""Cross-linked directories: in the image of crosslink.disk the entry B of
each of the first N levels is pointed at the directory of its neighbour A, so
a walk meets 2^N paths through no more than 36 directories. The finder must
hold memory bounded by the directories whatever N is: it is run under a
limit of 64 MB of address space (of resident memory in the sanitizer build,
which reserves far more address space for itself) and stopped with Ctrl-C
after a time bound, and must end normally or with Ctrl-C's 255.

    crosslink_test.py --binary TWINSEEK --work DIR [--sanitized]
"""

import argparse
import os
import resource
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "common"))
import case_table  # noqa: E402
import fat_layout  # noqa: E402

LIMIT = 64 << 20
# (levels cross-linked, seconds before Ctrl-C)
CASES = [(20, 6), (36, 3)]


def entry(data, slots, name):
    """Offset of the directory entry named name among the entries at slots."""
    key = fat_layout.short_name(name)
    for at in slots:
        if data[at + fat_layout.ENTRY_NAME:at + fat_layout.ENTRY_NAME + 11] == key:
            return at
    raise SystemExit("no entry %s at %d" % (name, slots[0]))


def cross_link(data, levels):
    """Points B at A on each of the first `levels` levels of a FAT12 floppy
    whose directories take one cluster each."""
    data = bytearray(data)
    volume = fat_layout.Volume(data)
    slots = volume.directory_slots(None)
    low = fat_layout.ENTRY_CLUSTER_LOW
    for _ in range(levels):
        a, b = entry(data, slots, "A"), entry(data, slots, "B")
        data[b + low:b + low + 2] = data[a + low:a + low + 2]
        slots = volume.cluster_slots(fat_layout.load(data, a + low, 2))
    return bytes(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sanitized", action="store_true")
    args = parser.parse_args()
    base = case_table.description_image(os.path.join(os.path.dirname(os.path.abspath(__file__)), "crosslink.disk"),
                                        args.work)
    with open(base, "rb") as f:
        plain = f.read()
    failures = 0
    for levels, seconds in CASES:
        image = os.path.join(args.work, "crosslink-%d.img" % levels)
        with open(image, "wb") as f:
            f.write(cross_link(plain, levels))

        def limit():
            if not args.sanitized:
                resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))

        env = dict(os.environ, DOS_DRIVES="C=" + image)
        with open(image + ".out", "wb") as out, open(image + ".err", "wb") as err:
            child = subprocess.Popen([args.binary], env=env, stdout=out, stderr=err, preexec_fn=limit)
        deadline, pid, status, usage = time.time() + seconds, 0, 0, None
        while pid == 0 and time.time() < deadline:
            time.sleep(0.05)
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == 0:
            child.send_signal(signal.SIGINT)
            _, status, usage = os.wait4(child.pid, 0)
        child.returncode = code = os.waitstatus_to_exitcode(status)
        peak = usage.ru_maxrss * 1024
        with open(image + ".out", "rb") as f:
            out = f.read()
        with open(image + ".err", "rb") as f:
            err = f.read()
        problems = []
        if code not in (0, 255):
            problems.append("exit status %d" % code)
        if code == 0 and b"Checked 0 files. No multiples found on C:\\" not in out:
            problems.append("no summary line")
        if args.sanitized and peak > LIMIT:
            problems.append("%d MB resident" % (peak >> 20))
        if err:
            problems.append("standard error: %r" % err[:300])
        print("%s %d levels: exit status %d after %s, %d MB resident at the most" % (
            "FAIL" if problems else "ok", levels, code,
            "the end" if pid != 0 else "Ctrl-C", peak >> 20))
        for p in problems:
            print("     " + p)
        failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
