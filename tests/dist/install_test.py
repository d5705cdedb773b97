#!/usr/bin/env python3
"""install_test.py --build B --source S --dos D --work W

Installs the build into a scratch DESTDIR under a prefix of its own, as
`make install PREFIX=... DESTDIR=...` does, and requires exactly the files of
install.list, the programs stripped, the installed copies of the other files
equal to their sources, and the installed programs to run; then uninstalls
as `make uninstall` does, from a folder without the build tree (as after
`make clean`), and requires a line for each file it removed and nothing left
but the shared folders.
Also checks that the Makefile runs these very commands, with PREFIX and
DESTDIR handed on."""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import findings  # noqa: E402
PREFIX = "/opt/twinseek-test"
with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "dist", "programs.txt"), encoding="ascii") as f:
    PROGRAMS = [line.strip() for line in f if line.strip() and not line.startswith("#")]


def listed():
    """(the files installed, the folders left after the uninstall)."""
    files, left = [], []
    with open(os.path.join(HERE, "install.list"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("left "):
                left.append(line[len("left "):])
            elif "{" in line:
                files += [line.format(program=p, PROGRAM=p.upper()[:8]) for p in PROGRAMS]
            else:
                files.append(line)
    return sorted(files), sorted(left)


def tree(top):
    """(files, folders) below top."""
    files, folders = [], []
    for path, dirs, names in os.walk(top):
        files += [os.path.relpath(os.path.join(path, n), top) for n in names]
        folders += [os.path.relpath(os.path.join(path, d), top) for d in dirs]
    return sorted(files), sorted(folders)


def unstripped(path):
    """The symbol table and debug sections left in an ELF program."""
    sections = subprocess.run(["readelf", "-S", "-W", path], capture_output=True, text=True).stdout
    names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", sections, re.M)
    return [n for n in names if n == ".symtab" or n.startswith(".debug")]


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
    r = subprocess.run(["cmake", "--install", args.build, "--prefix", PREFIX, "--strip"],
                       env=dict(os.environ, DESTDIR=root), capture_output=True, text=True)
    if r.returncode != 0:
        print("cmake --install failed:\n" + r.stdout + r.stderr)
        return 1

    top = root + PREFIX
    files, left = listed()
    found = tree(top)[0]
    if found != files:
        problems.append("installed %s\n     expected %s" % (found, files))
    if tree(root)[0] != ["opt/twinseek-test/" + f for f in found]:
        problems.append("installed outside the prefix: %s" % tree(root)[0])

    sources = {"share/doc/twinseek/LICENSE": os.path.join(args.source, "LICENSE"),
               "share/doc/twinseek/README": os.path.join(args.source, "dist", "README")}
    for p in PROGRAMS:
        sources["share/man/man1/%s.1" % p] = os.path.join(args.source, "man", p + ".1")
        sources["share/twinseek/dos/%s.EXE" % p.upper()[:8]] = os.path.join(args.dos, p.upper()[:8] + ".EXE")
    for installed, source in sources.items():
        path = os.path.join(top, installed)
        if os.path.exists(path) and not same_bytes(path, source):
            problems.append("%s differs from %s" % (installed, source))
    for name in ["bin/" + p for p in PROGRAMS]:
        if not os.access(os.path.join(top, name), os.X_OK):
            problems.append(name + " is not executable")
        elif unstripped(os.path.join(top, name)):
            problems.append("%s is not stripped: %s" % (name, unstripped(os.path.join(top, name))))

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

    # The uninstall, with a file of the user's own beside the programs: it
    # stays, and so do the shared folders; nothing of the install does.
    with open(os.path.join(top, "bin", "mine"), "w") as f:
        f.write("not ours\n")
    elsewhere = os.path.join(args.work, "no-build-tree")
    os.makedirs(elsewhere)
    r = subprocess.run(["cmake", "-DPREFIX=" + PREFIX, "-P", os.path.join(os.path.abspath(args.source), "cmake", "uninstall.cmake")],
                       env=dict(os.environ, DESTDIR=root), capture_output=True, text=True, cwd=elsewhere)
    if r.returncode != 0:
        problems.append("uninstall failed:\n" + r.stdout + r.stderr)
    said = sorted(re.findall(r"^-- Removed %s/(\S+[^/])$" % re.escape(top), r.stdout, re.M))
    if said != files:
        problems.append("the uninstall said it removed %s, not %s" % (said, files))
    after = tree(top)
    if after != (["bin/mine"], left):
        problems.append("left after the uninstall: files %s, folders %s (expected %s)"
                        % (after[0], after[1], (["bin/mine"], left)))

    # make install and make uninstall run these commands, with PREFIX and DESTDIR.
    for target, command in (("install", 'DESTDIR="/d/e" cmake --install build --prefix "/p/q" --strip'),
                            ("uninstall", 'DESTDIR="/d/e" cmake -DPREFIX="/p/q" -P cmake/uninstall.cmake')):
        r = subprocess.run(["make", "-n", "-C", args.source, target, "PREFIX=/p/q", "DESTDIR=/d/e"],
                           capture_output=True, text=True)
        if command not in r.stdout.splitlines():
            problems.append("make -n %s PREFIX=/p/q DESTDIR=/d/e runs:\n%s" % (target, r.stdout))

    return findings.finish(problems, "problems")


if __name__ == "__main__":
    sys.exit(main())
