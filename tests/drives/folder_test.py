#!/usr/bin/env python3
"""A host folder as a drive, on a tree made here, through dirlist.

    folder_test.py --dirlist PATH

Rows are those of dirlist: attribute, date, time, size, size high, name.
"""

import argparse
import calendar
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

FIXED = calendar.timegm((2001, 1, 1, 0, 0, 0))
LONG_NAME = "L" * 200


def stamp(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def make_tree(root):
    """The tree of the tables below; returns the paths whose stamps are set
    last (directories, after their contents)."""
    files = [
        ("README", 100, "1996-10-26 09:05:04"),
        ("b", 1, None), ("B", 2, None), ("a.txt", 3, None), ("Zeta", 4, None), (".hidden", 5, None),
        ("~tilde", 6, None), ("\u00e4", 7, None), ("!bang", 8, None), ("-dash", 9, None),
        ("ro.txt", 10, None), ("name.with.dots.txt", 11, None), (LONG_NAME, 12, None),
        ("old", 13, "1970-01-01 00:00:00"), ("future", 14, "2200-01-01 00:00:00"),
        ("sub/inner.dat", 15, None), ("sub/deep/x.dat", 16, None), ("sub/.git/y.dat", 17, None),
        ("rodir/z.dat", 18, None), ("locked/w.dat", 19, None),
    ]
    for path, size, when in files:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(b"x" * size)
        t = stamp(when) if when else FIXED
        os.utime(full, (t, t))
    # 00:00:01.7 is rounded down to the even second.
    with open(os.path.join(root, "odd"), "wb"):
        pass
    os.utime(os.path.join(root, "odd"), ns=(0, (FIXED + 1) * 10**9 + 700000000))
    for name, size in (("huge", 5 << 30), ("four", 4 << 30)):
        with open(os.path.join(root, name), "wb") as f:
            f.truncate(size)
        os.utime(os.path.join(root, name), (FIXED, FIXED))
    os.chmod(os.path.join(root, "ro.txt"), 0o444)
    os.symlink("README", os.path.join(root, "link-file"))
    os.symlink("sub", os.path.join(root, "link-dir"))
    os.symlink("nowhere", os.path.join(root, "dangling"))
    os.mkfifo(os.path.join(root, "fifo"))
    s = socket.socket(socket.AF_UNIX)
    s.bind(os.path.join(root, "sock"))
    s.close()
    try:
        os.mknod(os.path.join(root, "device"), stat.S_IFCHR | 0o644, os.makedev(1, 3))
    except OSError:
        pass  # no right to make one here; the FIFO and the socket stand for it
    for d in ("sub/deep", "sub/.git", "sub", "rodir", "locked", "."):
        os.utime(os.path.join(root, d), (FIXED, FIXED))
    os.chmod(os.path.join(root, "rodir"), 0o555)
    os.chmod(os.path.join(root, "locked"), 0o000)
    os.chmod(root, 0o755)


ROOT_ROWS = """
    00 2001-01-01 00:00:00 8 0 !bang
    00 2001-01-01 00:00:00 9 0 -dash
    02 2001-01-01 00:00:00 5 0 .hidden
    00 2001-01-01 00:00:00 2 0 B
    00 2001-01-01 00:00:00 12 0 {long}
    00 1996-10-26 09:05:04 100 0 README
    00 2001-01-01 00:00:00 4 0 Zeta
    00 2001-01-01 00:00:00 3 0 a.txt
    00 2001-01-01 00:00:00 1 0 b
    00 2001-01-01 00:00:00 0 1 four
    00 2107-12-31 23:59:58 14 0 future
    00 2001-01-01 00:00:00 1073741824 1 huge
    11 2001-01-01 00:00:00 0 0 locked
    00 2001-01-01 00:00:00 11 0 name.with.dots.txt
    00 2001-01-01 00:00:00 0 0 odd
    00 1980-01-01 00:00:00 13 0 old
    01 2001-01-01 00:00:00 10 0 ro.txt
    11 2001-01-01 00:00:00 0 0 rodir
    10 2001-01-01 00:00:00 0 0 sub
    00 2001-01-01 00:00:00 6 0 ~tilde
    00 2001-01-01 00:00:00 7 0 \u00e4
    end 18 18
""".replace("{long}", LONG_NAME)

SUB_ROWS = """
    10 2001-01-01 00:00:00 0 0 .
    10 2001-01-01 00:00:00 0 0 ..
    12 2001-01-01 00:00:00 0 0 .git
    10 2001-01-01 00:00:00 0 0 deep
    00 2001-01-01 00:00:00 15 0 inner.dat
    end 18 18
"""

# (arguments, rows); C: is the tree.
CASES = [
    # Byte order of the names; hidden for a leading dot, read-only without
    # write permission; links, the FIFO and the socket are not shown; stamps
    # clamped to 1980..2107 and rounded down to even seconds; a size of
    # 4 GiB and more keeps its upper bits apart.
    (["find", "C:\\*.*", "3F"], ROOT_ROWS),
    (["find", "C:\\sub\\*.*", "3F"], SUB_ROWS),
    (["find", "C:\\SUB\\*.*", "3F"], SUB_ROWS),
    (["find", "C:\\sub\\*.*", "10"], """
        10 2001-01-01 00:00:00 0 0 .
        10 2001-01-01 00:00:00 0 0 ..
        10 2001-01-01 00:00:00 0 0 deep
        00 2001-01-01 00:00:00 15 0 inner.dat
        end 18 18
    """),
    (["walk", "C:\\"], """
        00 2001-01-01 00:00:00 8 0 C:\\!bang
        00 2001-01-01 00:00:00 9 0 C:\\-dash
        02 2001-01-01 00:00:00 5 0 C:\\.hidden
        00 2001-01-01 00:00:00 2 0 C:\\B
        00 2001-01-01 00:00:00 12 0 C:\\{long}
        00 1996-10-26 09:05:04 100 0 C:\\README
        00 2001-01-01 00:00:00 4 0 C:\\Zeta
        00 2001-01-01 00:00:00 3 0 C:\\a.txt
        00 2001-01-01 00:00:00 1 0 C:\\b
        00 2001-01-01 00:00:00 0 1 C:\\four
        00 2107-12-31 23:59:58 14 0 C:\\future
        00 2001-01-01 00:00:00 1073741824 1 C:\\huge
        00 2001-01-01 00:00:00 11 0 C:\\name.with.dots.txt
        00 2001-01-01 00:00:00 0 0 C:\\odd
        00 1980-01-01 00:00:00 13 0 C:\\old
        01 2001-01-01 00:00:00 10 0 C:\\ro.txt
        00 2001-01-01 00:00:00 6 0 C:\\~tilde
        00 2001-01-01 00:00:00 7 0 C:\\\u00e4
        {locked}
        00 2001-01-01 00:00:00 18 0 C:\\rodir\\z.dat
        00 2001-01-01 00:00:00 15 0 C:\\sub\\inner.dat
        00 2001-01-01 00:00:00 16 0 C:\\sub\\deep\\x.dat
        {unreadable}
    """.replace("{long}", LONG_NAME)),
    # Wildcards: any run, any one character, ASCII case; ".*" and a final
    # "." also take names without a dot.
    (["find", "C:\\*.TXT", "3F"], """
        00 2001-01-01 00:00:00 3 0 a.txt
        00 2001-01-01 00:00:00 11 0 name.with.dots.txt
        01 2001-01-01 00:00:00 10 0 ro.txt
        end 18 18
    """),
    (["find", "C:\\?", "3F"], """
        00 2001-01-01 00:00:00 2 0 B
        00 2001-01-01 00:00:00 1 0 b
        end 18 18
    """),
    (["find", "C:\\r*", "3F"], """
        00 1996-10-26 09:05:04 100 0 README
        01 2001-01-01 00:00:00 10 0 ro.txt
        11 2001-01-01 00:00:00 0 0 rodir
        end 18 18
    """),
    (["find", "C:\\readme.*", "3F"], """
        00 1996-10-26 09:05:04 100 0 README
        end 18 18
    """),
    (["find", "C:\\*u*.", "3F"], """
        00 2001-01-01 00:00:00 0 1 four
        00 2107-12-31 23:59:58 14 0 future
        00 2001-01-01 00:00:00 1073741824 1 huge
        10 2001-01-01 00:00:00 0 0 sub
        end 18 18
    """),
    (["find", "C:\\*.dat", "3F"], "end 18 18"),
    (["find", "C:\\a.txt?", "3F"], "end 18 18"),
    # Not cut at 79 characters.
    (["find", "C:\\" + LONG_NAME, "3F"], """
        00 2001-01-01 00:00:00 12 0 {long}
        end 18 18
    """.replace("{long}", LONG_NAME)),
    (["find", "C:\\link-dir\\*.*", "3F"], "end 3 18"),
    (["find", "C:\\README\\*.*", "3F"], "end 3 18"),
    (["find", "C:\\nosuch\\*.*", "3F"], "end 3 18"),
    (["find", "C:\\..\\*.*", "3F"], "end 3 18"),
    (["find", "C:\\sub\\..\\r*.*", "3F"], """
        00 1996-10-26 09:05:04 100 0 README
        01 2001-01-01 00:00:00 10 0 ro.txt
        11 2001-01-01 00:00:00 0 0 rodir
        end 18 18
    """),
    (["attr", "C:\\"], "attr 0 10"),
    (["attr", "C:\\Sub\\"], "attr 0 10"),
    (["attr", "C:\\.hidden"], "attr 0 02"),
    (["attr", "C:\\RO.TXT"], "attr 0 01"),
    (["attr", "C:\\sub\\.git"], "attr 0 12"),
    (["attr", "C:\\link-file"], "attr 2 00"),
    (["attr", "C:\\fifo"], "attr 2 00"),
    (["attr", "C:\\nosuch\\x"], "attr 3 00"),
    (["cwd", "0"], "cwd 0 C:\\"),
    (["cwd", "4"], "cwd 15"),
]

# As a user who may not read it, the locked directory finds nothing, its
# search ends refused (5), not at its end, and
# says so on standard error ("error:" rows) once.
UNREADABLE = "error: dirlist: cannot read C:\\locked: Permission denied"
LOCKED_CASES = [
    (["find", "C:\\locked\\*.*", "3F"], "end 5 18\n" + UNREADABLE),
    (["attr", "C:\\locked"], "attr 0 11"),
    (["walk", "C:\\locked\\", "2"], "0 files in 2 walks\n" + UNREADABLE),
]
LOCKED_AS_ROOT = "00 2001-01-01 00:00:00 19 0 C:\\locked\\w.dat"


def rows(text):
    return [line.strip() for line in text.strip().splitlines() if line.strip()]


def dirlist_lines(command, env, cwd=None):
    """Standard output's lines, then standard error's as "error:" rows."""
    r = subprocess.run(command, env=env, cwd=cwd, capture_output=True, timeout=60)
    if r.returncode != 0:
        return ["exit %d: %s" % (r.returncode, r.stderr.decode(errors="replace"))]
    return (r.stdout.decode("utf-8", "surrogateescape").splitlines() +
            ["error: " + line for line in r.stderr.decode(errors="replace").splitlines()])


def compare_rows(what, expected, got):
    if [e.split() for e in rows(expected)] != [g.split() for g in got]:
        print("FAIL %s\n  expected:\n%s\n  got:\n%s" % (
            what, "\n".join("    " + e for e in rows(expected)), "\n".join("    " + g for g in got)))
        return 1
    return 0


def hold(dirlist, env, args, change):
    """dirlist hold: its first entry, then `change`, then the rest."""
    p = subprocess.Popen([dirlist, "hold"] + args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    first = p.stdout.readline().decode("utf-8", "surrogateescape").rstrip("\n")
    change()
    rest, _ = p.communicate(b"go\n", timeout=60)
    return [first] + rest.decode("utf-8", "surrogateescape").splitlines()


def run_all(dirlist, work, mode, extra):
    """Every case on a fresh tree; (checks, failures)."""
    failures = checks = 0
    os.chmod(work, 0o755)
    root = os.path.join(work, "drive")
    os.mkdir(root)
    make_tree(root)
    env = dict(os.environ, DOS_DRIVES="C=" + root, TZ="UTC", **extra)
    as_root = os.geteuid() == 0

    def compare(what, expected, got):
        return compare_rows("%s: %s" % (mode, what), expected, got)

    for command, expected in CASES:
        expected = expected.replace("{locked}", LOCKED_AS_ROOT if as_root else "")
        expected = expected.replace("{unreadable}", "" if as_root else UNREADABLE)
        checks += 1
        failures += compare(" ".join(command)[:100], expected, dirlist_lines([dirlist] + command, env))

    # Local time: TZ three hours east of UTC.
    checks += 1
    failures += compare("find in local time", "00 1996-10-26 12:05:04 100 0 README\nend 18 18",
                        dirlist_lines([dirlist, "find", "C:\\README", "3F"], dict(env, TZ="XST-3")))

    # Permissions bind a user other than root; as root, drop to nobody.
    runner = []
    if as_root:
        if shutil.which("setpriv"):
            runner = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
        else:
            print("SKIP unreadable directory: running as root without setpriv")
    if runner or not as_root:
        for command, expected in LOCKED_CASES:
            checks += 1
            failures += compare("unreadable: " + " ".join(command), expected,
                                dirlist_lines(runner + [dirlist] + command, env))

    # Without DOS_DRIVES, C: is the working directory.
    bare = dict(env)
    del bare["DOS_DRIVES"]
    checks += 1
    failures += compare("working directory as C:", "cwd 0 C:\\",
                        dirlist_lines([dirlist, "cwd", "0"], bare, cwd=root))
    checks += 1
    failures += compare("working directory listing", SUB_ROWS,
                        dirlist_lines([dirlist, "find", "C:\\sub\\*.*", "3F"], bare, cwd=root))
    # A working directory that is gone mounts no drive.
    gone = os.path.join(work, "gone")
    os.mkdir(gone)
    checks += 1
    failures += compare("working directory removed", "cwd 15",
                        dirlist_lines(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2" cwd 0', "sh", gone,
                                       dirlist], bare))

    # A directory that changes is read again: entries made after the
    # first search show in the next, and a search under way goes on
    # after its last name. Listings read within a second of a change
    # are not trusted anyway, so wait that long first.
    time.sleep(1.2)

    def change():
        with open(os.path.join(root, "NEW.TXT"), "wb") as f:
            f.write(b"n")
        os.utime(os.path.join(root, "NEW.TXT"), (FIXED, FIXED))
        os.remove(os.path.join(root, "-dash"))

    got = hold(dirlist, env, ["C:\\*.*", "10"], change)
    after = ["00 2001-01-01 00:00:00 2 0 B", "00 2001-01-01 00:00:00 12 0 " + LONG_NAME,
             "00 2001-01-01 00:00:00 1 0 NEW.TXT"]
    checks += 1
    if (got[0].split() != "first 00 2001-01-01 00:00:00 8 0 !bang".split()
            or [g.split() for g in got if g.startswith("second")][:4] !=
            [("second " + a).split() for a in ["00 2001-01-01 00:00:00 8 0 !bang"] + after]
            or [g.split() for g in got if g.startswith("first")][1:4] != [("first " + a).split() for a in after]
            or got[-1] != "end 18"):
        failures += 1
        print("FAIL %s: changed directory:" % mode + "\n" + "\n".join("    " + g for g in got))

    # A directory first searched below one searched before is found in that
    # listing as it stands; renamed since (here in case alone), it is
    # looked up again from the root.
    deep = os.path.join(root, "sub", "deep")
    got = hold(dirlist, env, ["C:\\sub\\*.*", "3F", "C:\\sub\\deep\\*.*"],
               lambda: os.rename(deep, os.path.join(root, "sub", "Deep")))
    os.rename(os.path.join(root, "sub", "Deep"), deep)
    checks += 1
    if ([g.split()[-1] for g in got if g.startswith("second")] != [".", "..", "x.dat", "18"]
            or got[-1] != "end 18"):
        failures += 1
        print("FAIL %s: directory renamed after the search above it:" % mode + "\n" +
              "\n".join("    " + g for g in got))

    def remove_deep():
        os.remove(os.path.join(deep, "x.dat"))
        os.rmdir(deep)

    got = hold(dirlist, env, ["C:\\sub\\deep\\*.*", "3F"], remove_deep)
    checks += 1
    if got != ["first 10 2001-01-01 00:00:00 0 0 .", "second end 3", "end 18"]:
        failures += 1
        print("FAIL %s: directory removed under a search:" % mode + "\n" + "\n".join("    " + g for g in got))

    # A search for one name goes on after its last entry too, where the
    # directory was read again under it.
    got = hold(dirlist, env, ["C:\\b", "3F"], lambda: os.remove(os.path.join(root, "B")))
    checks += 1
    if [g.split() for g in got] != [g.split() for g in ["first 00 2001-01-01 00:00:00 2 0 B",
                                                        "second 00 2001-01-01 00:00:00 1 0 b", "second end 18",
                                                        "first 00 2001-01-01 00:00:00 1 0 b", "end 18"]]:
        failures += 1
        print("FAIL %s: one name, its directory changed under the search:" % mode + "\n" +
              "\n".join("    " + g for g in got))
    return checks, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirlist", required=True)
    args = parser.parse_args()
    dirlist = os.path.abspath(args.dirlist)
    failures = checks = 0
    # Directories watched through the kernel, and each checked by stat.
    for mode, extra in (("watched", {}), ("checked by stat", {"DOS_DRIVE_WATCHES": "0"})):
        work = tempfile.mkdtemp(prefix="folder-drive-")
        try:
            c, f = run_all(dirlist, work, mode, extra)
            checks += c
            failures += f
        finally:
            for dirpath, dirnames, _ in os.walk(work):
                for d in dirnames:
                    os.chmod(os.path.join(dirpath, d), 0o755)
            shutil.rmtree(work, ignore_errors=True)
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
