#!/usr/bin/env python3
"""install_test.py --build B --source S --dos D --work W

Installs the build into a scratch DESTDIR under a prefix of its own, as
`make install PREFIX=... DESTDIR=...` does, and requires exactly the files of
install.list, the installed copies equal to their sources, and the installed
programs to run. Also checks that the Makefile hands PREFIX and DESTDIR on."""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = "/opt/twinseek-test"


def listed():
    with open(os.path.join(HERE, "install.list"), encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build", "--source", "--dos", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    problems = []
    root = os.path.join(os.path.abspath(args.work), "root")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(root)
    r = subprocess.run(["cmake", "--install", args.build, "--prefix", PREFIX],
                       env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
    if r.returncode != 0:
        print("cmake --install failed:\n" + r.stdout + r.stderr)
        return 1

    top = root + PREFIX
    found = []
    for path, dirs, names in os.walk(root):
        found += [os.path.relpath(os.path.join(path, n), top) for n in names]
    if sorted(found) != sorted(listed()):
        problems.append("installed %s\n     expected %s" % (sorted(found), sorted(listed())))

    sources = {"share/doc/twinseek/LICENSE": os.path.join(args.source, "LICENSE"),
               "share/doc/twinseek/README.md": os.path.join(args.source, "README.md"),
               "share/man/man1/twinseek.1": os.path.join(args.source, "man", "twinseek.1"),
               "share/man/man1/blinkup.1": os.path.join(args.source, "man", "blinkup.1"),
               "share/twinseek/dos/TWINSEEK.EXE": os.path.join(args.dos, "TWINSEEK.EXE"),
               "share/twinseek/dos/BLINKUP.EXE": os.path.join(args.dos, "BLINKUP.EXE")}
    for installed, source in sources.items():
        path = os.path.join(top, installed)
        if os.path.exists(path) and not same_bytes(path, source):
            problems.append("%s differs from %s" % (installed, source))
    for name in ("bin/twinseek", "bin/blinkup"):
        if not os.access(os.path.join(top, name), os.X_OK):
            problems.append(name + " is not executable")

    # The installed finder on a folder of two copies, and the cursor setter's help.
    folder = os.path.join(args.work, "folder")
    os.makedirs(os.path.join(folder, "OLD"))
    for name in ("LETTER.TXT", "OLD/LETTER.TXT"):
        with open(os.path.join(folder, name), "w") as f:
            f.write("Dear Sir,\n")
        os.utime(os.path.join(folder, name), (820000000, 820000000))
    r = subprocess.run([os.path.join(top, "bin", "twinseek")], env=dict(os.environ, DOS_DRIVES="C=" + folder),
                       capture_output=True, start_new_session=True)
    if r.returncode != 0 or b"C:\\LETTER.TXT\r\n" not in r.stdout or b"C:\\OLD\\LETTER.TXT\r\n" not in r.stdout \
            or b"Found 1 runs of multiples." not in r.stdout:
        problems.append("installed twinseek: status %d, output %r" % (r.returncode, r.stdout[-300:]))
    r = subprocess.run([os.path.join(top, "bin", "blinkup")], capture_output=True, start_new_session=True)
    if r.returncode != 0 or not r.stdout.startswith(b"=" * 78 + b"\r\nBLINKing UP"):
        problems.append("installed blinkup: status %d, output %r" % (r.returncode, r.stdout[:200]))

    # make install: PREFIX and DESTDIR reach cmake --install.
    r = subprocess.run(["make", "-n", "-C", args.source, "install", "PREFIX=/p/q", "DESTDIR=/d/e"],
                       capture_output=True, text=True)
    if 'DESTDIR="/d/e" cmake --install build --prefix "/p/q"' not in r.stdout:
        problems.append("make -n install PREFIX=/p/q DESTDIR=/d/e runs:\n" + r.stdout)

    for p in problems:
        print("FAIL " + p)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
