#!/usr/bin/env python3
"""The Windows programs under wine, in one wine session: real drives (wine's
drive letters mapped to test folders, attributes set through wine), the
console, runtime error 101 and BLINKUP's console cursor; and, in a session
of a user that root drops to, an unreadable directory.

    windows_test.py --windows BUILD/windows --linux BUILD/bin --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
from on_pty import run_on_pty  # noqa: E402
from wine import WineSession, windows_path  # noqa: E402

CLOSING = re.compile(rb" DATE: [^\r]*   ELAPSED: [0-9:.]+")

# BLINKUP's arguments and the cursor read back: visible, size.
CURSORS = [("0 7", "1 100"), ("6 7", "1 25"), ("7 7", "1 12"), ("0 0", "1 12"), ("4 5", "1 25"),
           ("0 10", "1 100"), ("/d", "1 25"), ("13 14", "1 25"),
           ("7 0", "1 25"), ("5 0", "1 50"), ("12 10", "1 100"),
           ("32 32", "0 12"), ("127 127", "0 12"), ("39 39", "0 12")]

STAMP = 981173106  # 2001-02-03 04:05:06 UTC
FILES = [("a/one.txt", 100, STAMP), ("a/hid.txt", 100, STAMP), ("a/ro.txt", 100, STAMP),
         ("a/big.dat", (1 << 32) + 100, STAMP), ("a/sub/two.txt", 100, STAMP), ("a/old.txt", 7, 0),
         ("a/late.txt", 7, 7258118400), ("b/three.txt", 100, STAMP), ("b/one.txt", 7, STAMP)]


class Checks:
    def __init__(self):
        self.failed = 0

    def same(self, what, expected, got):
        if expected == got:
            print("ok   " + what)
            return
        self.failed += 1
        print("FAIL %s\n  expected %r\n  got      %r" % (what, expected, got))


def lay_out(work):
    top = os.path.join(work, "tree")
    shutil.rmtree(top, ignore_errors=True)
    for name, size, stamp in FILES:
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.truncate(size)
        os.utime(path, (stamp, stamp))
    # A link loop and a link out of the drive: neither listed nor entered.
    os.symlink("..", os.path.join(top, "a", "sub", "loop"))
    os.symlink(os.path.join(top, "b"), os.path.join(top, "a", "link"))
    return top


def console_text(shown):
    """What wine's console drew on the pty, without its controls: it moves
    the cursor forward over blanks (CSI K, CSI n C)."""
    shown = re.sub(rb"\x1b\[K\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), shown)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)


def masked(data):
    return CLOSING.sub(b"<CLOSING>", data)


def real_drives(wine, args, checks, top):
    a, b = os.path.join(top, "a"), os.path.join(top, "b")
    for letter, folder in (("m:", a), ("n:", b)):
        wine.map_drive(letter, folder)
    for flag, name in (("+h", "hid.txt"), ("+r", "ro.txt")):
        wine.run(["cmd", "/c", "attrib", flag, "M:\\" + name], capture_output=True, timeout=120)
    env = {k: v for k, v in os.environ.items() if k != "DOS_DRIVES"}
    env["TZ"] = "UTC"
    exe = os.path.join(args.windows, "twinseek.exe")
    linux = subprocess.run([os.path.join(args.linux, "twinseek"), "m:", "n:"], capture_output=True,
                           env=dict(env, DOS_DRIVES="M=%s;N=%s" % (a, b))).stdout
    # Windows' own hidden attribute, which a Linux folder has no place for.
    expected = linux.replace(b"M:\\hid.txt\r\n", b"M:\\hid.txt h\r\n")
    got = wine.run([exe, "m:", "n:"], env=env, capture_output=True, timeout=120)
    checks.same("real drives M: N: as the Linux build lists the folders", masked(expected), masked(got.stdout))
    here = wine.run([exe], env=env, cwd=a, capture_output=True, timeout=120)
    alone = wine.run([exe, "m:"], env=env, capture_output=True, timeout=120)
    checks.same("the current drive is that of the current directory", masked(alone.stdout),
                masked(here.stdout))
    checks.same("drive M: holds the 4 GiB file", True, b"M:\\big.dat\r\n 4294967396 " in alone.stdout)
    mapped = wine.run([exe, "c:"], env=dict(env, DOS_DRIVES="C=" + windows_path(a)), capture_output=True,
                      timeout=120)
    checks.same("DOS_DRIVES with a Windows path", masked(alone.stdout).replace(b"M:\\", b"C:\\"),
                masked(mapped.stdout))


def console(wine, args, checks):
    exe = os.path.join(args.windows, "twinseek.exe")
    linux = subprocess.run([os.path.join(args.linux, "twinseek"), "/h"], capture_output=True).stdout
    piped = wine.run([exe, "/h"], capture_output=True, timeout=120)
    checks.same("redirected output byte for byte", (linux, 0), (piped.stdout, piped.returncode))
    shown, status = run_on_pty(["/usr/bin/env", "wine", exe, "/h"], env=wine.environment(os.environ))
    plain = console_text(shown)
    checks.same("a console shows code page 437 as characters", (True, False, 0),
                ("help ─┘".encode() in plain, b"\xc4\xd9" in plain, status))
    with open("/dev/full", "wb") as full:
        r = wine.run([exe, "/h"], stdout=full, stderr=subprocess.PIPE, timeout=120)
    checks.same("a failed write is runtime error 101", (101, True),
                (r.returncode, re.fullmatch(rb"Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n", r.stderr)
                 is not None))
    r = wine.run([exe, "-", "/s"], capture_output=True, timeout=120)
    tail = subprocess.run([os.path.join(args.linux, "twinseek"), "-", "/s"], capture_output=True).stdout
    checks.same("arguments split from the command line", tail, r.stdout)


def heap_setting(wine, args, checks):
    """DOS_HEAP_BYTES read as the Linux build reads it: digits alone."""
    exe = os.path.join(args.windows, "twinseek.exe")
    bad = wine.run([exe], env=dict(os.environ, DOS_HEAP_BYTES="150000x"), capture_output=True, timeout=120)
    checks.same("a bad DOS_HEAP_BYTES: one line on standard error, status 2", (2, b"", True, 1),
                (bad.returncode, bad.stdout, bad.stderr.startswith(b'DOS_HEAP_BYTES: bad value "150000x": '),
                 bad.stderr.count(b"\n")))
    good = wine.run([exe], env=dict(os.environ, DOS_HEAP_BYTES="000105720"), capture_output=True, timeout=120)
    checks.same("DOS_HEAP_BYTES=000105720 is the heap", (0, True),
                (good.returncode, b"STACK AVAILABLE: 105720, REQUIRED: 97528\r\n" in good.stdout))


def cursors(wine, args, checks):
    blinkup = windows_path(os.path.join(args.windows, "blinkup.exe"))
    probe = windows_path(os.path.join(args.windows, "cursor_probe.exe"))
    line = " & ".join("%s %s > NUL & %s" % (blinkup, a, probe) for a, _ in CURSORS)
    shown, status = run_on_pty(["/usr/bin/env", "wine", "cmd", "/c", line], env=wine.environment(os.environ))
    plain = console_text(shown).decode(errors="replace")
    got = re.findall(r"cursor (\d \d+|none)", plain)
    for (a, want), read in zip(CURSORS, got + [""] * len(CURSORS)):
        checks.same("blinkup %s: cursor %s" % (a, want), want, read)
    r = wine.run([os.path.join(args.windows, "blinkup.exe"), "0", "7"], capture_output=True, timeout=120)
    checks.same("without a console blinkup writes nothing", (0, b"", b""), (r.returncode, r.stdout, r.stderr))


def unreadable(args, checks):
    """A directory that cannot be read is skipped, as on Linux. Permissions
    bind a user other than root: as root, wine runs as nobody."""
    uid = 65534 if os.geteuid() == 0 else None
    if uid is not None and not shutil.which("setpriv"):
        print("SKIP unreadable directory: running as root without setpriv")
        return
    top = tempfile.mkdtemp(prefix="locked-")
    # The programs run from a folder that the other user can reach: the
    # build may lie below a folder only its owner may enter.
    programs = tempfile.mkdtemp(prefix="locked-programs-")
    os.chmod(programs, 0o755)
    linux_program = shutil.copy(os.path.join(args.linux, "twinseek"), programs)
    windows_program = shutil.copy(os.path.join(args.windows, "twinseek.exe"), programs)
    try:
        os.makedirs(os.path.join(top, "locked"))
        for name in ("locked/a.txt", "b.txt", "c.txt"):
            with open(os.path.join(top, name), "wb") as f:
                f.truncate(5)
            os.utime(os.path.join(top, name), (STAMP, STAMP))
        os.chmod(os.path.join(top, "locked"), 0)
        os.chmod(top, 0o755)
        with WineSession(uid) as wine:
            env = dict(os.environ, TZ="UTC", DOS_DRIVES="C=" + top)
            linux = subprocess.run(wine.runner + [linux_program], env=env, capture_output=True).stdout
            env["DOS_DRIVES"] = "C=" + windows_path(top)
            got = wine.run([windows_program], env=env, capture_output=True, timeout=120).stdout
        checks.same("an unreadable directory is skipped", (masked(linux), False),
                    (masked(got), b"a.txt" in got))
    finally:
        os.chmod(os.path.join(top, "locked"), 0o755)
        shutil.rmtree(top)
        shutil.rmtree(programs)


def main():
    ap = argparse.ArgumentParser()
    for option in ("--windows", "--linux", "--work"):
        ap.add_argument(option, required=True, type=os.path.abspath)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    top = lay_out(args.work)
    checks = Checks()
    with WineSession() as wine:
        real_drives(wine, args, checks, top)
        console(wine, args, checks)
        heap_setting(wine, args, checks)
        cursors(wine, args, checks)
    unreadable(args, checks)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
