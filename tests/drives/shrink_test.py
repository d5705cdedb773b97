#!/usr/bin/env python3
"""An image cut short while the finder reads it: 1500 directories of four
files on a floppy image, each file named for its directory, cut to a size and
at a moment of the run. The finder must end as for a damaged image (exit
status 0) or, when the cut came before it opened the image, with the one line
about DOS_DRIVES and status 2; never by a signal. And its output must be that
of a damaged image: what it lists are files of the whole image, in their
order, all of them in the one run they share, as many as it says it checked.
A block read again after the cut must never bring back the bytes that an
earlier block left in the cache.

    shrink_test.py --twinseek PATH [--probe PATH] --work DIR [--rounds N]

The rounds cut at random moments of the finder's own run; with the probe
(tests/twinseek/probe.cpp) further rounds cut just before a given search, so
that the blocks read so far are cached, whatever the machine's speed.
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MKIMAGE = os.path.join(ROOT, "tests", "images", "mkimage.py")

SUMMARY = re.compile(rb"\r\nChecked (\d+) files\. (?:Found (\d+) runs of multiples\.|No multiples found on C:\\)\r\n\r\n"
                     rb" DATE: [^\r\n]*\r\n\Z")
# Cuts by the probe: just before these searches (of about 3060 in the scan)
# to these lengths (of 1474560 bytes).
SEARCHES = [1, 40, 700, 1600, 2500, 3000]
LENGTHS = [0, 19 * 512, 150 * 512, 700 * 512, 1400 * 512, 2879 * 512]


def description():
    lines = ["format fat12"]
    for t in range(1, 31):
        lines.append("dir T%02d" % t)
        for s in range(1, 51):
            lines.append("dir T%02d/S%02d" % (t, s))
            lines.append('many T%02d/S%02d count=4 size=0 "name=%02d%02d_#.DAT"' % (t, s, t, s))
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


def listed(out):
    """The files the output lists (name line and size line), the files it
    says it checked and the runs it found; None when it is not a whole report."""
    m = SUMMARY.search(out)
    if not m:
        return None
    lines = out[:m.start()].split(b"\r\n")
    at = 4  # the banner's three lines and the empty line
    if at < len(lines) and re.fullmatch(rb"\.+", lines[at]):
        at += 1
    files = lines[at:]
    if files and files[-1] == b"":
        files.pop()
    if len(files) % 2:
        return None
    return [(files[i], files[i + 1]) for i in range(0, len(files), 2)], int(m.group(1)), int(m.group(2) or 0)


def fault_in(out, whole):
    """What is wrong with a report of the cut image, or None."""
    got = listed(out)
    if got is None:
        return "not a whole report: %r" % out[-300:]
    files, checked, runs = got
    if runs > 1 or (runs == 1) != (checked >= 2):
        return "%d files checked, %d runs found: the files share one run" % (checked, runs)
    if len(files) != (checked if runs else 0):
        return "%d files checked, %d listed" % (checked, len(files))
    k = 0
    for f in files:
        while k < len(whole) and whole[k] != f:
            k += 1
        if k == len(whole):
            return "%r %r is no file of the whole image in that order" % f
        k += 1
    return None


def run(binary, drive, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DOS_", "PROBE_"))}
    env.update(TZ="UTC", DOS_DRIVES="C=" + drive, **settings)
    return subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def ended_well(child, out, err, whole, opened):
    """None, or what is wrong with the ending."""
    if child.returncode == 2 and re.match(rb"[\w.-]+: DOS_DRIVES: ", err) and not opened:
        return None
    if child.returncode != 0 or err:
        return "exit status %d %r" % (child.returncode, err[:200])
    return fault_in(out, whole)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--probe")
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=80)
    args = parser.parse_args()
    whole_image = image(args.work)
    size = os.path.getsize(whole_image)
    cut = os.path.join(args.work, "shrinking.img")

    child = run(args.twinseek, whole_image)
    out, err = child.communicate(timeout=120)
    whole = listed(out)
    if child.returncode != 0 or err or whole is None or whole[1] != 6000 or len(whole[0]) != 6000:
        print("FAIL the whole image: exit status %d, %r" % (child.returncode, (err or out)[-300:]))
        return 1
    whole = whole[0]

    failures = rounds = 0
    draw = random.Random(1996)
    for n in range(args.rounds):
        length = draw.randrange(0, size, 512)
        delay = draw.uniform(0, 0.02)
        shutil.copyfile(whole_image, cut)
        child = run(args.twinseek, cut)
        time.sleep(delay)
        os.truncate(cut, length)
        out, err = child.communicate(timeout=120)
        rounds += 1
        fault = ended_well(child, out, err, whole, False)
        if fault:
            failures += 1
            print("FAIL round %d: cut to %d bytes after %.1f ms: %s" % (n, length, delay * 1000, fault))
    if args.probe:
        for search in SEARCHES:
            for length in LENGTHS:
                shutil.copyfile(whole_image, cut)
                child = run(args.probe, cut, PROBE_CHANGE="truncate -s %d %s" % (length, cut),
                            PROBE_CHANGE_SEARCH=str(search))
                out, err = child.communicate(timeout=120)
                rounds += 1
                fault = ended_well(child, out, err, whole, True)
                if fault:
                    failures += 1
                    print("FAIL cut to %d bytes before search %d: %s" % (length, search, fault))
    print("%d of %d rounds ended as for a damaged image" % (rounds - failures, rounds))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
