#!/usr/bin/env python3
"""An image cut short while the finder reads it: 1500 directories of four
files on a floppy image, cut to a size and at a moment of the run drawn from
a seeded generator, again and again. The finder must end as for a damaged
image (exit status 0) or, when the cut came before it opened the image, with
the one line about DOS_DRIVES and status 2; never by a signal.

    shrink_test.py --twinseek PATH --work DIR [--rounds N]
"""

import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MKIMAGE = os.path.join(ROOT, "tests", "images", "mkimage.py")


def description():
    lines = ["format fat12"]
    for t in range(1, 31):
        lines.append("dir T%02d" % t)
        for s in range(1, 51):
            lines.append("dir T%02d/S%02d" % (t, s))
            lines.append("many T%02d/S%02d count=4 size=0" % (t, s))
    return "\n".join(lines) + "\n"


def image(work):
    text = description().encode()
    with open(MKIMAGE, "rb") as f:
        key = hashlib.sha256(text + f.read()).hexdigest()[:16]
    path = os.path.join(work, "shrink-%s.img" % key)
    if not os.path.exists(path):
        os.makedirs(work, exist_ok=True)
        desc = os.path.join(work, "shrink.disk")
        with open(desc, "wb") as f:
            f.write(text)
        subprocess.run([sys.executable, MKIMAGE, desc, path + ".partial"], check=True)
        os.rename(path + ".partial", path)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=80)
    args = parser.parse_args()
    whole = image(args.work)
    size = os.path.getsize(whole)
    draw = random.Random(1996)
    cut = os.path.join(args.work, "shrinking.img")
    failures = 0
    for n in range(args.rounds):
        length = draw.randrange(0, size, 512)
        delay = draw.uniform(0, 0.02)
        shutil.copyfile(whole, cut)
        child = subprocess.Popen([args.twinseek], env=dict(os.environ, DOS_DRIVES="C=" + cut),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(delay)
        os.truncate(cut, length)
        _, err = child.communicate(timeout=120)
        ok = child.returncode == 0 and not err or child.returncode == 2 and err.startswith(b"DOS_DRIVES:")
        if not ok:
            failures += 1
            print("FAIL round %d: cut to %d bytes after %.1f ms: exit status %d %r" % (
                n, length, delay * 1000, child.returncode, err[:200]))
    print("%d of %d rounds ended normally" % (args.rounds - failures, args.rounds))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
