#!/usr/bin/env python3
"""hint_test.py MKIMAGE TWINSEEK TWINCHECK BLINKUP: an argument of TWINSEEK
or TWINCHECK that names a host folder or a disk image, which they read only
as a drive, gets one line on standard error saying how to map it; standard
output and the exit status of TWINSEEK, which never opens the path, are
those of the same command line where the path is not there, and TWINCHECK,
which reads it as a report, still says on standard output that it cannot.
Other arguments, and BLINKUP, get no such line."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

MKIMAGE, PROGRAMS = sys.argv[1], {"twinseek": sys.argv[2], "twincheck": sys.argv[3], "blinkup": sys.argv[4]}
CLOSING = re.compile(rb" DATE: .*ELAPSED: .*\r\n")

# program, arguments ({here} the test's folder), the line on standard error or None
ROWS = [
    ("twinseek", ["photos"], "twinseek: photos is a folder, not a drive; map it as one: DOS_DRIVES=C=photos twinseek"),
    ("twinseek", ["{here}/photos"], "twinseek: {here}/photos is a folder, not a drive; map it as one: "
                                    "DOS_DRIVES=C={here}/photos twinseek"),
    ("twinseek", ["c:", "disk.img", "/s"], "twinseek: disk.img is a disk image, not a drive; map it as one: "
                                           "DOS_DRIVES=C=disk.img twinseek"),
    ("twinseek", ["it's"], "twinseek: it's is a folder, not a drive; map it as one: 'DOS_DRIVES=C=it'\\''s' twinseek"),
    ("twincheck", ["photos"], "twincheck: photos is a folder, not a drive; map it as one: "
                              "export DOS_DRIVES=C=photos; twinseek | twincheck"),
    ("twincheck", ["disk.img"], "twincheck: disk.img is a disk image, not a drive; map it as one: "
                                "export DOS_DRIVES=C=disk.img; twinseek | twincheck"),
    # A report, a text file, a switch, a drive and the other program: no hint.
    ("twincheck", ["C.LOG"], None),
    ("twinseek", ["notes.txt"], None),
    ("twinseek", ["/s"], None),
    ("twinseek", ["c:"], None),
    ("blinkup", ["photos"], None),
]


def run(program, arguments, cwd):
    r = subprocess.run([PROGRAMS[program]] + arguments, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL,
                       env=dict(os.environ, DOS_DRIVES="C=" + os.path.join(cwd, "drive")), start_new_session=True)
    return CLOSING.sub(b"(closing)\r\n", r.stdout), r.stderr.decode(errors="replace"), r.returncode


def main():
    here = tempfile.mkdtemp(prefix="hints-")
    bare = tempfile.mkdtemp(prefix="hints-bare-")
    try:
        for folder in (here, bare):
            os.makedirs(os.path.join(folder, "drive"))
        os.makedirs(os.path.join(here, "photos"))
        os.makedirs(os.path.join(here, "it's"))
        sample = os.path.join(os.path.dirname(MKIMAGE), "sample.disk")
        subprocess.run(["python3", MKIMAGE, sample, os.path.join(here, "disk.img")], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(here, "notes.txt"), "w") as f:
            f.write("not an image\n" * 100)
        report = run("twinseek", [], here)[0]
        for folder in (here, bare):
            with open(os.path.join(folder, "C.LOG"), "wb") as f:
                f.write(report)
        failures = 0
        for program, arguments, line in ROWS:
            arguments = [a.replace("{here}", here) for a in arguments]
            out, err, status = run(program, arguments, here)
            plain = run(program, [a.replace(here, bare) for a in arguments], bare)
            want = line.replace("{here}", here) + "\n" if line else ""
            faults = []
            if err != want:
                faults.append("standard error %r, expected %r" % (err, want))
            if program == "twincheck" and line:
                if status != 2 or b"DOS_DRIVES" in out:
                    faults.append("not refused as a report: status %d, %r" % (status, out[-200:]))
            elif (out.replace(here.encode(), b"{here}"), status) != (plain[0].replace(bare.encode(), b"{here}"),
                                                                    plain[2]):
                faults.append("standard output or status differ from the run without the path: %r %r"
                              % ((out[-200:], status), (plain[0][-200:], plain[2])))
            if faults:
                failures += 1
                print("FAIL %s %s\n  %s" % (program, " ".join(arguments), "\n  ".join(faults)))
        print("%d cases, %d failed" % (len(ROWS), failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(here, ignore_errors=True)
        shutil.rmtree(bare, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
