#!/usr/bin/env python3
"""The cursor controls that BLINKUP's video service writes to the controlling
terminal, seen from the far side of a pseudo-terminal.

Each case runs the real binary on a fresh pty of its own (on_pty.py), its
controlling terminal; standard output is the pty too, or a file.

Usage: terminal.py BINARY PROBE    the pty cases
       terminal.py BINARY --none   a run without any controlling terminal

PROBE calls the host video service with the AX and CX it is given, for the
registers that BLINKUP itself never sends.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from on_pty import run_on_pty  # noqa: E402

BINARY = sys.argv[1]
# The C locale: the reports reach the pty as the bytes that the program writes.
ENV = {"LANG": "C"}

SHOW = b"\x1b[?25h"
HIDE = b"\x1b[?25l"
BLOCK = b"\x1b[1 q" + SHOW
UNDERLINE = b"\x1b[3 q" + SHOW
BAR = b"\x1b[5 q" + SHOW

USAGE = (b"\r\nUsage: BLINKUP [TopScanLine BottomScanLine] [/d] [/h]\r\n"
         b"        Use the most common defaults 6 and 7 \xc4\xd9    \xb3\r\n"
         b"                                             Help \xc4\xd9\r\n")
LONE_NUMBER = b"\r\nToo few numerical parameters. Give two (or none).\r\n" + USAGE

# Arguments, what the pty receives, and where standard output goes: the pty
# (None) or a file, with what the file must hold then.
CASES = [
    (["0", "7"], BLOCK, None),
    (["6", "7"], UNDERLINE, None),
    (["32", "32"], HIDE, None),
    (["/d"], UNDERLINE, None),
    (["$20", "$20"], HIDE, None),
    (["7", "0"], BAR, None),
    (["4", "7"], BLOCK, None),
    (["5", "7"], UNDERLINE, None),
    (["7", "7"], UNDERLINE, None),
    (["0", "3"], BLOCK, None),
    (["0", "0"], UNDERLINE, None),
    (["12", "13"], UNDERLINE, None),
    (["0", "15"], BLOCK, None),
    (["33", "0"], HIDE, None),
    (["127", "127"], HIDE, None),
    (["96", "7"], HIDE, None),
    (["64", "7"], BLOCK, None),     # bit 6 is not the cursor-off bit
    (["6", "39"], UNDERLINE, None),  # nor is bit 5 of the bottom line
    (["31", "0"], BAR, None),
    # Redirected: the file stays empty and the terminal still gets the controls.
    (["0", "7"], BLOCK, b""),
    (["32", "32"], HIDE, b""),
    (["/d"], UNDERLINE, b""),
    # A report never touches the cursor, wherever it is written.
    (["5"], LONE_NUMBER, None),
    (["5"], b"", LONE_NUMBER),
    (["200", "300"], b"", b"\r\nValue 200 out of range [0...127]\r\n"),
    (["/X"], b"", USAGE + b"\r\nError: Invalid switch /X\r\n\a"),
    (["x", "y"], b"", b"\r\nError in parameter value x\r\n" + b" " * 25 + b"^\r\n"),
]


# AX and CX for the probe, and what the pty receives.
PROBE_CASES = [
    ("0100", "0007", BLOCK),
    ("01FF", "0607", UNDERLINE),  # AL plays no part
    ("0000", "0007", b""),        # other functions do nothing
    ("0200", "0007", b""),
    ("0300", "2020", b""),
    ("0100", "E0E0", HIDE),
    ("0100", "C0E7", BLOCK),      # only the low five bits are scan lines
    ("0100", "1F00", BAR),
]


def pty_cases():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for args, want, file_content in CASES:
            redirected = file_content is not None
            output = os.path.join(work, "out") if redirected else None
            got, status = run_on_pty([BINARY] + args, output, ENV)
            faults = []
            if status != 0:
                faults.append("exit status %d" % status)
            if got != want:
                faults.append("pty expected %r, got %r" % (want, got))
            if file_content is not None:
                with open(output, "rb") as f:
                    written = f.read()
                if written != file_content:
                    faults.append("file expected %r, got %r" % (file_content, written))
            if faults:
                failures += 1
                where = " >file" if redirected else ""
                print("FAIL: blinkup %s%s\n  %s" % (" ".join(args), where, "\n  ".join(faults)))
    for ax, cx, want in PROBE_CASES:
        got, status = run_on_pty([sys.argv[2], ax, cx], env=ENV)
        if status != 0 or got != want:
            failures += 1
            print("FAIL: video service with AX=%s CX=%s: exit status %d, pty expected %r, got %r" % (
                ax, cx, status, want, got))
    print("%d cases, %d failed" % (len(CASES) + len(PROBE_CASES), failures))
    return 1 if failures else 0


def no_terminal():
    # The premise first: in a session of its own no process has a terminal.
    probe = subprocess.run(["setsid", "-w", "sh", "-c", "exec 3>/dev/tty"], stdin=subprocess.DEVNULL,
                           capture_output=True)
    if probe.returncode == 0:
        print("FAIL: a new session still opened /dev/tty")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out")
        for args in (["0", "7"], ["32", "32"], ["/d"]):
            with open(out, "wb") as f:
                status = subprocess.run(["setsid", "-w", BINARY] + args, stdin=subprocess.DEVNULL, stdout=f,
                                        stderr=subprocess.STDOUT).returncode
            with open(out, "rb") as f:
                written = f.read()
            if status != 0 or written != b"":
                failures += 1
                print("FAIL: blinkup %s without a terminal: exit status %d, wrote %r" % (" ".join(args), status,
                                                                                       written))
    print("3 cases, %d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(no_terminal() if sys.argv[2:] == ["--none"] else pty_cases())
