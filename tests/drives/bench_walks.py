#!/usr/bin/env python3
"""Times the finder's walk over 8191 files through the drive services: one
walk and 4000 walks (the most the run report makes), on a FAT image and on a
host folder of the same tree, next to one `find | sort | uniq -d` of the
folder. Two trees: 8191 files in three directories, and in 256. Not a test;
run it by hand after a build:

    tests/drives/bench_walks.py [BUILD]      (BUILD: build)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MKIMAGE = os.path.join(ROOT, "tests", "images", "mkimage.py")
STAMP = "2001-10-01 12:00:00"


def trees():
    """(name, [(directory, file count)]): directories in walk order."""
    yield "3 directories", [("DATA", 4000), ("DATA/MORE", 4185), ("", 6)]
    bushy = []
    for i in range(16):
        for j in range(16):
            bushy.append(("D%02d/E%02d" % (i, j), 32))
    bushy[-1] = (bushy[-1][0], 31)
    yield "256 directories", bushy


def description(layout):
    lines = ["format fat16 size=65520"]
    made = set()
    start = 1
    for folder, count in layout:
        parts = folder.split("/") if folder else []
        for k in range(1, len(parts) + 1):
            d = "/".join(parts[:k])
            if d not in made:
                made.add(d)
                lines.append("dir %s stamp=%s" % (d, STAMP))
        lines.append("many %s count=%d size=%d+ stamp=%s" % (folder or "/", count, start, STAMP))
        start += count
    return "\n".join(lines) + "\n"


def folder_tree(layout, root):
    stamp = time.mktime(time.strptime(STAMP, "%Y-%m-%d %H:%M:%S"))
    start = 1
    for folder, count in layout:
        d = os.path.join(root, folder)
        os.makedirs(d, exist_ok=True)
        for i in range(count):
            path = os.path.join(d, "F%04d.DAT" % (i + 1))
            with open(path, "wb") as f:
                f.truncate(start + i)
            os.utime(path, (stamp, stamp))
        start += count


def best(command, env=None, shell=False):
    least = None
    for _ in range(3):
        t = time.perf_counter()
        subprocess.run(command, env=env, shell=shell, stdout=subprocess.DEVNULL, check=True)
        took = time.perf_counter() - t
        least = took if least is None else min(least, took)
    return least


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    dirlist = os.path.join(build, "tests", "bin", "dirlist")
    work = tempfile.mkdtemp(prefix="bench-walks-")
    try:
        print("%-16s %-6s %10s %12s %12s" % ("tree", "drive", "one walk", "4000 walks", "per entry"))
        for name, layout in trees():
            desc = os.path.join(work, "tree.disk")
            with open(desc, "w") as f:
                f.write(description(layout))
            image = os.path.join(work, "tree.img")
            subprocess.run([sys.executable, MKIMAGE, desc, image], check=True)
            folder = os.path.join(work, "tree")
            folder_tree(layout, folder)
            time.sleep(1.1)  # listings of directories changed this last second are not kept
            for drive, path in (("image", image), ("folder", folder)):
                env = dict(os.environ, DOS_DRIVES="C=" + path)
                one = best([dirlist, "walk", "C:\\", "1"], env)
                many = best([dirlist, "walk", "C:\\", "4000"], env)
                entries = 2 * (8191 + 2 * len(layout))  # both passes of every directory
                print("%-16s %-6s %9.3fs %11.3fs %10.1fns" % (name, drive, one, many, many / 4000 / entries * 1e9))
            find = best("find %s -type f -printf '%%s %%T@\\n' | sort | uniq -d" % folder, shell=True)
            print("%-16s %-6s %9.3fs   (find | sort | uniq -d)" % (name, "find", find))
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
