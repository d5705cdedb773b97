#!/usr/bin/env python3
"""A command line of exactly --version or --help, as Linux users type it.
The near misses, which the programs read as on DOS, are rows of the
programs' own case tables.

Usage: linux_options_test.py TWINSEEK BLINKUP TWINCHECK
"""
import re
import subprocess
import sys

PROGRAMS = {"twinseek": sys.argv[1], "blinkup": sys.argv[2], "twincheck": sys.argv[3]}
# A malformed DOS_DRIVES must not keep the help from showing.
ENV = {"DOS_DRIVES": "C", "PATH": "/usr/bin:/bin"}

# program, argument, standard output: bytes, or the properties a help text has
ROWS = [
    ("twinseek", "--version", b"TWINSEEK 1.0a\n"),
    ("blinkup", "--version", b"BLINKing UP 1.0\n"),
    ("twinseek", "--help", ("Usage: twinseek ", ["/s", "/h, /?", "--version", "DOS_DRIVES", "man twinseek"])),
    ("blinkup", "--help", ("Usage: blinkup ", ["/d", "/h, ?", "--version", "/dev/tty", "man blinkup"])),
    ("twincheck", "--version", b"TWINCHECK 1.0a\n"),
    ("twincheck", "--help", ("Usage: twincheck ", ["REPORT", "/h, /?", "--version", "DOS_DRIVES", "Exit status",
                                                   "man twincheck"])),
]


def run(program, args, stdout=subprocess.PIPE, env=ENV):
    return subprocess.run([PROGRAMS[program]] + args, stdin=subprocess.DEVNULL, stdout=stdout,
                          stderr=subprocess.PIPE, env=env, start_new_session=True)


def help_faults(out, start, words):
    text = out.decode("ascii", "replace")
    faults = []
    if not text.startswith(start):
        faults.append("does not begin with %r" % start)
    faults += ["does not name %r" % w for w in words if w not in text]
    if b"\r" in out or not out.endswith(b"\n"):
        faults.append("lines must end in LF alone")
    faults += ["line over 79 columns: %r" % line for line in text.split("\n") if len(line) > 79]
    return faults


def banner_version(program):
    """Title and version as the program's banner shows them."""
    out = run(program, ["/h"], env={}).stdout.decode("latin-1")
    first = next(line for line in out.split("\r\n") if "(Ver. " in line)
    m = re.match(r"(.*?), .*\(Ver\. (.*?)\) ", first)
    return ("%s %s\n" % m.groups()).encode() if m else b"?"


failures = 0
for program, arg, want in ROWS:
    r = run(program, [arg])
    faults = []
    if r.returncode != 0:
        faults.append("exit status %d" % r.returncode)
    if r.stderr:
        faults.append("standard error: %r" % r.stderr)
    if isinstance(want, bytes):
        if r.stdout != want:
            faults.append("expected %r, got %r" % (want, r.stdout))
        if r.stdout != banner_version(program):
            faults.append("differs from the banner's %r" % banner_version(program))
    else:
        faults += help_faults(r.stdout, *want)
    # Written as the programs write everything: a failed write is error 101.
    with open("/dev/full", "wb") as full:
        r = run(program, [arg], stdout=full)
    if r.returncode != 101 or not r.stderr.startswith(b"Runtime error 101 at "):
        faults.append("to /dev/full: exit status %d, %r" % (r.returncode, r.stderr))
    if faults:
        failures += 1
        print("FAIL: %s %s\n  %s" % (program, arg, "\n  ".join(faults)))
print("%d cases, %d failed" % (len(ROWS), failures))
sys.exit(1 if failures else 0)
