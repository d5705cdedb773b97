#!/usr/bin/env python3
"""first_steps.py --build BUILD [--readme README]

Follows the "## First steps" section of README.md as a new user would: its
`sh` blocks run in order, in a shell where HOME holds a folder ~/photos with
two copies in it, /tmp is a folder of the test's own and `twinseek` and
`twincheck` are the build's programs. Every run of twinseek there must list
the copies' run, and every run of twincheck confirm it; a removal script
(`twincheck ... /b`) that the steps write and run must leave one of the two
copies in the folder, and in the image made of it.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADING = "## First steps"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    args = parser.parse_args()
    text = open(args.readme, encoding="utf-8").read()
    start = text.index(HEADING)
    ends = [e for e in (text.find(mark, start + 1) for mark in ("\n## ", "\n### ")) if e >= 0]
    section = text[start:min(ends) if ends else len(text)]
    blocks = [body for kind, body in re.findall(r"^```(\w*)\n(.*?)^```$", section, re.M | re.S) if kind == "sh"]
    commands = [re.sub(r"#.*", "", b) for b in blocks]
    # A removal script is written, not shown.
    checks = sum(len(re.findall(r"\btwincheck\b(?!\.)(?![^\n]*/b\b)", c)) for c in commands)
    scripts = sum(len(re.findall(r"\btwincheck\b[^\n]*/b\b", c)) for c in commands)
    # A report piped into twincheck, or written to a file, is checked, not shown.
    runs = sum(len(re.findall(r"\btwinseek\b(?!\.)(?![^|>\n]*[|>])", c)) for c in commands)

    folder = tempfile.mkdtemp(prefix="first-steps-")
    try:
        photos = os.path.join(folder, "home", "photos")
        os.makedirs(os.path.join(photos, "Old prints"))
        for name in ("Beach at noon.jpg", "Old prints/Beach at noon.jpg"):
            with open(os.path.join(photos, name), "wb") as f:
                f.write(b"\xff\xd8 a photo")
            os.utime(os.path.join(photos, name), (1000000000, 1000000000))
        bin = os.path.join(os.path.abspath(args.build), "bin")
        script = "set -e\n" + "".join("%s() { %s \"$@\"; }\n" % (p, os.path.join(bin, p))
                                        for p in ("twinseek", "twincheck")) + "".join(
            re.sub(r"(?<![\w./])/tmp(?=/|\s|$)", os.path.join(folder, "tmp"), b) for b in blocks)
        os.makedirs(os.path.join(folder, "tmp"))
        r = subprocess.run(["bash", "-c", script], cwd=ROOT, capture_output=True, timeout=300,
                           env=dict(os.environ, HOME=os.path.join(folder, "home"), MTOOLS_SKIP_CHECK="1"),
                           stdin=subprocess.DEVNULL)
        found = re.findall(rb"Found 1 runs of multiples\.", r.stdout)
        confirmed = re.findall(rb"Run 1: confirmed\r\n", r.stdout)
        problems = []
        if not blocks or runs == 0:
            problems.append("README.md: no sh block running twinseek under %r" % HEADING)
        if r.returncode != 0:
            problems.append("the commands failed (status %d): %s" % (r.returncode, r.stderr.decode(errors="replace")))
        if len(found) != runs:
            problems.append("%d runs of twinseek, %d found the copies:\n%s"
                            % (runs, len(found), r.stdout.decode("cp437", "replace")))
        if len(confirmed) != checks:
            problems.append("%d runs of twincheck, %d confirmed the copies:\n%s"
                            % (checks, len(confirmed), r.stdout.decode("cp437", "replace")))
        if scripts:
            left = [n for n in ("Beach at noon.jpg", "Old prints/Beach at noon.jpg")
                    if os.path.exists(os.path.join(photos, n))]
            if len(left) != 1:
                problems.append("the removal script left %d of the two copies in the folder" % len(left))
            image = os.path.join(folder, "tmp", "photos.img")
            if os.path.exists(image):
                listing = subprocess.run(["mdir", "-/", "-a", "-i", image, "::"], capture_output=True,
                                         env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).stdout
                copies = len(re.findall(rb"Beach at noon\.jpg", listing))
                if copies != 1:
                    problems.append("the removal script left %d of the two copies in the image" % copies)
        for p in problems:
            print("FAIL " + p)
        if not problems:
            print("ok   the %d runs of twinseek under %r find the copies, the %d of twincheck confirm them, "
                  "%d removal scripts leave one of each" % (runs, HEADING, checks, scripts))
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
