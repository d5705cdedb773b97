#!/usr/bin/env python3
"""Writes a disk description (tests/images/mkimage.py) of a host folder's
tree, for bench/twinseek.sh:

    tree_description.py FOLDER OUT [--stamp 'YYYY-MM-DD hh:mm:ss']

Every directory and regular file with its size and its modification time
(to the even second below, within 1980 to 2107), or the one stamp given for
all. Symbolic links are left out, and so is a name that a FAT directory
already holds in another case.
"""
import argparse
import os
import shlex
import time


def stamp_of(t):
    t = min(max(int(t) // 2 * 2, 315532800), 4354819198)
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(t))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("folder")
    ap.add_argument("out")
    ap.add_argument("--stamp")
    a = ap.parse_args()
    lines, total, count = [], 0, 0
    for top, dirs, files in os.walk(a.folder):
        seen = set()
        rel = os.path.relpath(top, a.folder)
        rel = "" if rel == "." else rel + "/"
        kept = []
        for name in sorted(dirs):
            path = os.path.join(top, name)
            if os.path.islink(path) or name.lower() in seen:
                continue
            seen.add(name.lower())
            kept.append(name)
            st = os.stat(path)
            lines.append("dir %s stamp=%s" % (shlex.quote(rel + name), a.stamp or stamp_of(st.st_mtime)))
        dirs[:] = kept
        for name in sorted(files):
            path = os.path.join(top, name)
            if os.path.islink(path) or not os.path.isfile(path) or name.lower() in seen:
                continue
            seen.add(name.lower())
            st = os.stat(path)
            total += st.st_size
            count += 1
            lines.append("file %s size=%d stamp=%s" % (shlex.quote(rel + name), st.st_size,
                                                       a.stamp or stamp_of(st.st_mtime)))
    kib = (total + count * 8192) * 5 // 4 // 1024 + 4096
    with open(a.out, "w") as f:
        f.write("# %d files of %s\nformat fat16 size=%d\n" % (count, a.folder, kib))
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
