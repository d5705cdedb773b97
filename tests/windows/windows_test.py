#!/usr/bin/env python3
"""The Windows programs under wine, in one wine session: real drives (wine's
drive letters mapped to test folders, attributes set through wine), names
that a plain Win32 path cannot reach, the console, runtime error 101,
BLINKUP's console cursor, an image's folder as a drive and the hint to a
folder named as one; and, in a session of a user that root drops to,
unreadable directories.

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

# Names that a plain Win32 path loses or turns into a device, each a
# directory of two equal files, and a file named with a '\' that the Linux
# build skips. What wine itself cannot show is left out: it lists a Linux
# name holding ? * " < > | or a control character, but opens no path
# through it (so such a directory reads as empty under wine).
ENDS = ["a ", "b.", "c"]
DEVICES = ["CON", "aux", "NUL.txt", "com1", "lpt1", "plain"]
# A drive whose own path is past 260 characters, with a tree of long names,
# some ending in a dot or a space, two levels wide and five deep.
DEEP_ROOT = ["R" * 90] * 3
DEEP_LEVELS = 5

# A path as given, and as the Windows build hands it to the system; {here}
# is the current directory, as wine names it. Shares cannot be reached
# under wine: their forms are checked here only.
SYSTEM_PATHS = [
    ("Z:\\tmp\\x", "\\\\?\\Z:\\tmp\\x"),
    ("z:/tmp/a /b.", "\\\\?\\Z:\\tmp\\a \\b."),
    ("Z:\\tmp\\.\\x\\..\\CON", "\\\\?\\Z:\\tmp\\CON"),
    ("Z:\\..\\..", "\\\\?\\Z:\\"),
    ("\\\\server\\share\\dir\\", "\\\\?\\UNC\\server\\share\\dir"),
    ("\\\\server\\share", "\\\\?\\UNC\\server\\share\\"),
    ("\\\\?\\UNC\\server\\share\\a.", "\\\\?\\UNC\\server\\share\\a."),
    ("\\\\?\\Z:\\a\\..\\b", "\\\\?\\Z:\\a\\..\\b"),
    ("sub\\aux", "\\\\?\\{here}\\sub\\aux"),
    ("a ", "\\\\?\\{here}\\a "),
    ("Z:x.", "\\\\?\\{here}\\x."),
    ("\\x", "\\\\?\\Z:\\x"),
    ("\\\\server", "error: not a path on a drive or a share"),
    ("\\\\?\\Volume{x}\\a", "error: not a path on a drive or a share"),
]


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


def two_files(folder):
    os.makedirs(folder, exist_ok=True)
    for name in ("one", "two"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"twin")
        os.utime(os.path.join(folder, name), (STAMP, STAMP))


def lay_out_names(work):
    top = os.path.join(work, "names")
    shutil.rmtree(top, ignore_errors=True)
    for name in ENDS:
        two_files(os.path.join(top, "ends", name))
    with open(os.path.join(top, "ends", "back\\slash"), "wb") as f:
        f.write(b"twin")
    os.utime(os.path.join(top, "ends", "back\\slash"), (STAMP, STAMP))
    for name in DEVICES:
        two_files(os.path.join(top, "devices", name))
    deep = os.path.join(top, "deep", *DEEP_ROOT)
    level = [deep]
    for depth in range(DEEP_LEVELS):
        below = []
        for folder in level:
            two_files(folder)
            for branch in ". ":
                below.append(os.path.join(folder, "D%d" % depth * 14 + branch))
        level = below
    for folder in level:
        two_files(folder)
    return top


def summary(report):
    found = re.search(rb"Checked [^\r]*", report)
    return found.group(0) if found else report[-200:]


def awkward_names(wine, args, checks, work):
    """Each folder as a drive, through Windows paths, as the Linux build
    reports it; and drives whose own path holds such a name."""
    top = lay_out_names(work)
    ends, devices = os.path.join(top, "ends"), os.path.join(top, "devices")
    deep = os.path.join(top, "deep", *DEEP_ROOT)
    rows = [
        ("closing spaces and dots", ends, windows_path(ends), None),
        ("device names", devices, windows_path(devices), None),
        ("paths past 260 characters", deep, windows_path(deep), None),
        ("a drive whose name ends in a space", ends + "/a ", windows_path(ends + "/a "), None),
        ("a drive named as a device", devices + "/CON", windows_path(devices + "/CON"), None),
        ("a drive given in the \\\\?\\ form", ends + "/b.", "\\\\?\\" + windows_path(ends + "/b."), None),
        ("a drive relative to the current directory", ends + "/c", "ends\\c", top),
        ("a drive relative, through ..", ends + "/a ", "devices\\..\\ends\\a ", top),
    ]
    env = dict(os.environ, TZ="UTC")
    exe = os.path.join(args.windows, "twinseek.exe")
    for what, linux_root, windows_root, cwd in rows:
        linux = subprocess.run([os.path.join(args.linux, "twinseek")], capture_output=True,
                               env=dict(env, DOS_DRIVES="C=" + linux_root))
        got = wine.run([exe], env=dict(env, DOS_DRIVES="C=" + windows_root), cwd=cwd, capture_output=True,
                       timeout=120)
        checks.same(what + ": files checked", summary(linux.stdout), summary(got.stdout))
        checks.same(what + ": the report", (masked(linux.stdout), linux.stderr, linux.returncode),
                    (masked(got.stdout), got.stderr, got.returncode))


def system_paths(wine, args, checks, work):
    here = windows_path(work)
    got = wine.run([os.path.join(args.windows, "tests", "path_probe.exe")] + [given for given, _ in SYSTEM_PATHS],
                   cwd=work, capture_output=True, timeout=120).stdout.decode().splitlines()
    for (given, expected), line in zip(SYSTEM_PATHS, got + [""] * len(SYSTEM_PATHS)):
        checks.same("the system's path of %r" % given, expected.replace("{here}", here), line)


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
                (bad.returncode, bad.stdout, bad.stderr.startswith(b'twinseek: DOS_HEAP_BYTES: bad value "150000x": '),
                 bad.stderr.count(b"\n")))
    good = wine.run([exe], env=dict(os.environ, DOS_HEAP_BYTES="000105720"), capture_output=True, timeout=120)
    checks.same("DOS_HEAP_BYTES=000105720 is the heap", (0, True),
                (good.returncode, b"STACK AVAILABLE: 105720, REQUIRED: 97528\r\n" in good.stdout))


def cursors(wine, args, checks):
    """Each BLINKUP call in one console, its cursor read back by the probe.
    The probe reads the console itself (CONOUT$) and writes its readings to
    a file: on the console they would reach us only as wine's console draws
    them on the pty, to be parsed back out of its escape sequences; a
    reading lost on that way (once in 26 runs under load) is no fault of
    BLINKUP's."""
    blinkup = windows_path(os.path.join(args.windows, "blinkup.exe"))
    probe = windows_path(os.path.join(args.windows, "tests", "cursor_probe.exe"))
    readings = os.path.join(args.work, "cursors.txt")
    if os.path.exists(readings):
        os.remove(readings)
    line = " & ".join("%s %s > NUL & %s >> %s" % (blinkup, a, probe, windows_path(readings)) for a, _ in CURSORS)
    shown, status = run_on_pty(["/usr/bin/env", "wine", "cmd", "/c", line], env=wine.environment(os.environ))
    text = open(readings, "rb").read().decode(errors="replace") if os.path.exists(readings) else ""
    got = re.findall(r"cursor (\d \d+|none)", text)
    whole = (len(got), status) == (len(CURSORS), 0)
    checks.same("one reading for each call" + ("" if whole else " (console: %r)" % console_text(shown)[-300:]),
                (len(CURSORS), 0), (len(got), status))
    for (a, want), read in zip(CURSORS, got + [""] * len(CURSORS)):
        checks.same("blinkup %s: cursor %s" % (a, want), want, read)
    r = wine.run([os.path.join(args.windows, "blinkup.exe"), "0", "7"], capture_output=True, timeout=120)
    checks.same("without a console blinkup writes nothing", (0, b"", b""), (r.returncode, r.stdout, r.stderr))


def mapped_drives(wine, args, checks, work):
    """A folder inside a disk image as a drive, named by a Windows path that
    holds a drive letter of its own, gives the Linux build's report; a
    folder named where a drive belongs gets the hint in cmd's words."""
    image = os.path.join(work, "folders.img")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(HERE), "images", "mkimage.py"),
                    os.path.join(os.path.dirname(HERE), "drives", "image_folder.disk"), image], check=True,
                   stdout=subprocess.DEVNULL)
    exe = os.path.join(args.windows, "twinseek.exe")
    linux = subprocess.run([os.path.join(args.linux, "twinseek"), "/s"], capture_output=True,
                           env=dict(os.environ, DOS_DRIVES="C=%s:\\WINDOWS" % image))
    got = wine.run([exe, "/s"], env=dict(os.environ, DOS_DRIVES="C=%s:\\WINDOWS" % windows_path(image)),
                   capture_output=True, timeout=120)
    checks.same("an image's folder as a drive", (masked(linux.stdout), b"", 0),
                (masked(got.stdout), got.stderr, got.returncode))
    folder = windows_path(work)
    got = wine.run([exe, folder], capture_output=True, timeout=120)
    checks.same("the hint to a folder named as a drive",
                ("twinseek: %s is a folder, not a drive; map it as one: set DOS_DRIVES=C=%s, then twinseek\n"
                 % (folder, folder)).encode(), got.stderr)


def unreadable(args, checks):
    """A directory that cannot be read is skipped, as on Linux, with one line
    on standard error though both walks meet it; the report is that of the
    same tree with the directory empty. A drive that cannot be listed is a
    bad DOS_DRIVES entry. Permissions bind a user other than root: as root,
    wine runs as nobody."""
    uid = 65534 if os.geteuid() == 0 else None
    if uid is not None and not shutil.which("setpriv"):
        print("SKIP unreadable directory: running as root without setpriv")
        return
    work = tempfile.mkdtemp(prefix="locked-")
    # The programs run from a folder that the other user can reach: the
    # build may lie below a folder only its owner may enter.
    programs = tempfile.mkdtemp(prefix="locked-programs-")
    os.chmod(programs, 0o755)
    linux_program = shutil.copy(os.path.join(args.linux, "twinseek"), programs)
    windows_program = shutil.copy(os.path.join(args.windows, "twinseek.exe"), programs)
    top, empty = os.path.join(work, "top"), os.path.join(work, "empty")
    locked = os.path.join(top, "locked")
    try:
        for tree, names in ((top, ("locked/a.txt", "b.txt", "c.txt")), (empty, ("b.txt", "c.txt"))):
            os.makedirs(os.path.join(tree, "locked"))
            for name in names:
                with open(os.path.join(tree, name), "wb") as f:
                    f.truncate(5)
                os.utime(os.path.join(tree, name), (STAMP, STAMP))
        os.chmod(locked, 0)
        for folder in (work, top, empty):
            os.chmod(folder, 0o755)
        line = b"twinseek: cannot read C:\\locked: Permission denied\n"
        with WineSession(uid) as wine:
            env = dict(os.environ, TZ="UTC", DOS_DRIVES="C=" + top)
            linux = subprocess.run(wine.runner + [linux_program], env=env, capture_output=True, cwd=programs)
            plain = subprocess.run(wine.runner + [linux_program], env=dict(env, DOS_DRIVES="C=" + empty),
                                   capture_output=True, cwd=programs)
            env["DOS_DRIVES"] = "C=" + windows_path(top)
            got = wine.run([windows_program], env=env, capture_output=True, timeout=120, cwd=programs)
            env["DOS_DRIVES"] = "C=" + windows_path(locked)
            root = wine.run([windows_program], env=env, capture_output=True, timeout=120, cwd=programs)
        checks.same("an unreadable directory is skipped", (masked(linux.stdout), False),
                    (masked(got.stdout), b"a.txt" in got.stdout))
        checks.same("the report is that of the tree with the directory empty", masked(plain.stdout),
                    masked(got.stdout))
        checks.same("one line on standard error, status 0, on Linux", (line, 0), (linux.stderr, linux.returncode))
        checks.same("one line on standard error, status 0, under wine", (line, 0), (got.stderr, got.returncode))
        checks.same("a drive that cannot be listed", (b"", ('twinseek: DOS_DRIVES: bad entry "C=%s": Permission denied\n'
                                                           % windows_path(locked)).encode(), 2),
                    (root.stdout, root.stderr, root.returncode))
    finally:
        os.chmod(locked, 0o755)
        shutil.rmtree(work)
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
        awkward_names(wine, args, checks, args.work)
        system_paths(wine, args, checks, args.work)
        console(wine, args, checks)
        heap_setting(wine, args, checks)
        cursors(wine, args, checks)
        mapped_drives(wine, args, checks, args.work)
    unreadable(args, checks)
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
