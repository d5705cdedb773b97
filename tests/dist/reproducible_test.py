#!/usr/bin/env python3
"""reproducible_test.py --source S --build B --work W [--windows]

Two `make dist` runs of one tree give the same packages, byte for byte:
dist/make_dist.py twice from the build into folders of its own, and, with
--windows, a Windows program linked twice a second apart (a link time in
its header would differ). With SOURCE_DATE_EPOCH set, every file of every
package carries that stamp.
"""
import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tarfile
import time
import zipfile

EPOCH = 1000000000  # 2001-09-09 01:46:40 UTC


def make_dist(args, name, env=None):
    out = os.path.join(args.work, name)
    subprocess.run(["python3", os.path.join(args.source, "dist", "make_dist.py"), "--source", args.source,
                    "--build", args.build, "--out", out, "--work", os.path.join(args.work, name + "-stage")],
                   check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, **(env or {})))
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stamps(path, work):
    """The stamps of a package's files, as seconds since 1970 (a ZIP's taken
    as UTC, as make_dist.py writes them)."""
    if path.endswith((".zip", ".ZIP")):
        with zipfile.ZipFile(path) as z:
            return {i.filename: int(datetime.datetime(*i.date_time, tzinfo=datetime.timezone.utc).timestamp())
                    for i in z.infolist()}
    if path.endswith(".tar.gz"):
        with tarfile.open(path) as t:
            return {m.name: int(m.mtime) for m in t.getmembers()}
    listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], check=True, capture_output=True).stdout
    tar = os.path.join(work, "data.tar")
    with open(tar, "wb") as f:
        f.write(listing)
    with tarfile.open(tar) as t:
        return {m.name: int(m.mtime) for m in t.getmembers()}


def windows_twice(args):
    """twinseek.exe linked twice in a scratch build of the Windows programs."""
    build = os.path.join(args.work, "windows")
    subprocess.run(["cmake", "-S", args.source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(args.source, "cmake", "mingw64.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    exe = os.path.join(build, "twinseek.exe")
    links = []
    for _ in range(2):
        if os.path.exists(exe):
            os.remove(exe)
            time.sleep(1.5)
        subprocess.run(["cmake", "--build", build, "-j", "4", "--target", "twinseek"], check=True,
                       stdout=subprocess.DEVNULL)
        links.append(read(exe))
    return [] if links[0] == links[1] else ["twinseek.exe linked twice: %d bytes differ" % sum(
        a != b for a, b in zip(*links))]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--build", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = {"SOURCE_DATE_EPOCH": ""}
    first, second = make_dist(args, "first", env), make_dist(args, "second", env)
    problems = []
    names = sorted(os.listdir(first))
    if names != sorted(os.listdir(second)):
        problems.append("the runs made %s and %s" % (names, sorted(os.listdir(second))))
    problems += ["%s differs between two runs" % n for n in names
                 if os.path.isfile(os.path.join(second, n)) and read(os.path.join(first, n)) != read(os.path.join(second, n))]
    if args.windows:
        problems += windows_twice(args)
    dated = make_dist(args, "dated", {"SOURCE_DATE_EPOCH": str(EPOCH)})
    for n in sorted(os.listdir(dated)):
        off = {member: s for member, s in stamps(os.path.join(dated, n), args.work).items() if s != EPOCH}
        if off:
            problems.append("%s with SOURCE_DATE_EPOCH=%d: %d files stamped otherwise, %s" % (
                n, EPOCH, len(off), sorted(off.items())[:3]))
    for p in problems:
        print("FAIL " + p)
    if not problems:
        print("ok   %s: the same bytes from two runs; SOURCE_DATE_EPOCH stamps every file" % ", ".join(names))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
