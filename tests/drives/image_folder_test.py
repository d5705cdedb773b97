#!/usr/bin/env python3
"""image_folder_test.py --twinseek T --twincheck C --mkimage M --work W

A folder inside a disk image as a drive of its own (DOS_DRIVES=C=IMAGE:\\DIR),
as SUBST makes one on DOS: the image of image_folder.disk is copied out with
mtools, and each mapping of an image's folder must give the bytes and the
status that the same folder copied out gives as a folder drive: TWINSEEK's
report, by stamp and by size, of one drive and of two from one image, and
TWINCHECK's verdicts on it (the files read through the mapping). IMAGE:\\ is
the whole image. A folder that is not in the image, a file, or a path with
.. is refused at the start, with the entry named.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import findings  # noqa: E402
CLOSING = re.compile(rb" DATE: .*ELAPSED: .*\r\n")
PARTITION = 63 * 512  # the one partition of an `mbr` disk


def main():
    parser = argparse.ArgumentParser()
    for option in ("--twinseek", "--twincheck", "--mkimage", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "out"))
    image = os.path.join(work, "disk.img")
    subprocess.run(["python3", args.mkimage, os.path.join(HERE, "image_folder.disk"), image], check=True,
                   stdout=subprocess.DEVNULL)
    out = os.path.join(work, "out")
    subprocess.run(["mcopy", "-s", "-m", "-i", "%s@@%d" % (image, PARTITION), "::/*", out], check=True,
                   env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))

    def run(drives, command, report=None):
        env = dict(os.environ, DOS_DRIVES=drives, TZ="UTC")
        r = subprocess.run(command, input=report, capture_output=True, env=env, start_new_session=True)
        run.raw = r.stdout
        return CLOSING.sub(b"(closing)\r\n", r.stdout), r.stderr, r.returncode

    # (what, DOS_DRIVES of the image, DOS_DRIVES of the copy, twinseek's arguments)
    rows = [
        ("a folder", "C=%s:\\WINDOWS" % image, "C=%s/WINDOWS" % out, []),
        ("a folder, by size", "C=%s:\\WINDOWS" % image, "C=%s/WINDOWS" % out, ["/s"]),
        ("a folder below a folder, named with /", "C=%s:/windows/system" % image, "C=%s/WINDOWS/SYSTEM" % out, ["/s"]),
        ("two folders of one image", "C=%s:\\WINDOWS;D=%s:\\OTHER" % (image, image),
         "C=%s/WINDOWS;D=%s/OTHER" % (out, out), ["c:", "d:"]),
        ("the image's root", "C=%s:\\" % image, "C=%s" % image, ["/s"]),
    ]
    problems = []
    for what, mapped, copied, arguments in rows:
        seek = run(mapped, [args.twinseek] + arguments)
        report = run.raw
        want = run(copied, [args.twinseek] + arguments)
        copied_report = run.raw
        if seek != want:
            problems.append("%s: TWINSEEK gives %r, the copy %r" % (what, seek, want))
        if b"Found " not in seek[0]:
            problems.append("%s: no runs: %r" % (what, seek[0][-200:]))
        check = run(mapped, [args.twincheck], report)
        want = run(copied, [args.twincheck], copied_report)
        if check != want:
            problems.append("%s: TWINCHECK gives %r, on the copy %r" % (what, check, want))
        if b"same 1 " not in check[0]:
            problems.append("%s: TWINCHECK finds no copy: %r" % (what, check[0][-300:]))
    for entry, words in (("C=%s:\\NOPE" % image, "no folder \\NOPE in "),
                         ("C=%s:\\WINDOWS\\WIN.INI" % image, "no folder \\WINDOWS\\WIN.INI in "),
                         ("C=%s:\\WINDOWS\\..\\OTHER" % image, "without . or .."),
                         ("C=%s/nothing.img:\\WINDOWS" % work, "No such file")):
        out_, err, status = run(entry, [args.twinseek])
        line = err.decode(errors="replace")
        if (status, out_, line.count("\n")) != (2, b"", 1) or ('"%s"' % entry) not in line or words not in line:
            problems.append("DOS_DRIVES=%s: status %d, %r, %r" % (entry, status, out_[:100], line))
    return findings.finish(problems, "problems")


if __name__ == "__main__":
    sys.exit(main())
