#!/usr/bin/env python3
"""DOS_HEAP_BYTES: only decimal digits, 0 to 250000, set the heap; any other
value ends a program with a heap with one line on standard error that names
DOS_HEAP_BYTES and the value, and exit status 2. The finder checks it at
start, before it writes anything; the probe, a program without drives, at
its first heap call. The cursor setter has no heap and never looks.

    heap_env_test.py --probe PATH --twinseek PATH --blinkup PATH
"""

import argparse
import os
import subprocess
import sys
import tempfile

# (value, what the line must say besides the variable and the value)
BAD = [
    ("", "empty"),
    ("abc", "not a decimal number"),
    ("-1", "not a decimal number"),
    ("-0", "not a decimal number"),
    ("+150000", "not a decimal number"),
    (" 150000", "not a decimal number"),
    ("150000 ", "not a decimal number"),
    ("150000x", "not a decimal number"),
    ("150 000", "not a decimal number"),
    ("1e5", "not a decimal number"),
    ("0x30000", "not a decimal number"),
    ("150000.0", "not a decimal number"),
    ("\uff11\uff10", "not a decimal number"),
    ("250001", "more than"),
    ("4294967296", "more than"),
    ("18446744073709551617", "more than"),
    ("9" * 40, "more than"),
]

# (value, the heap the probe finds free)
GOOD = [
    ("0", 0),
    ("105721", 105721),
    ("250000", 250000),
    ("000105721", 105721),
    ("0000000000000000000000000250000", 250000),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--blinkup", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dos-heap-")
    failures = checks = 0

    def fail(text):
        nonlocal failures
        failures += 1
        print("FAIL " + text)

    def run(program, value, *arguments):
        env = dict(os.environ, DOS_HEAP_BYTES=value, DOS_DRIVES="C=" + work)
        return subprocess.run([program] + list(arguments), env=env, capture_output=True, timeout=60)

    for value, words in BAD:
        for program, arguments in ((args.twinseek, []), (args.probe, ["heap", "1"])):
            r = run(program, value, *arguments)
            lines = r.stderr.decode(errors="replace").splitlines()
            checks += 1
            if (r.returncode != 2 or r.stdout or len(lines) != 1 or not lines[0].startswith(os.path.basename(program) + ": DOS_HEAP_BYTES: ")
                    or '"%s"' % value not in lines[0] or words not in lines[0]):
                fail("DOS_HEAP_BYTES=%r with %s: status %d, output %r, error %r" % (
                    value, os.path.basename(program), r.returncode, r.stdout[:80], r.stderr))
    for value, free in GOOD:
        r = run(args.probe, value, "heap", "1")
        checks += 1
        expected = b"free %d\r\nleft %d\r\n" % (free, free - 1) if free else b"free 0\r\n"
        if r.returncode != (0 if free else 203) or not r.stdout == expected:
            fail("DOS_HEAP_BYTES=%r with the probe: %d %r %r" % (value, r.returncode, r.stdout, r.stderr))
        # The finder takes the same value: below its tables it says what it found.
        r = run(args.twinseek, value)
        checks += 1
        said = b"STACK AVAILABLE: %d," % free in r.stdout
        if r.returncode != 0 or r.stderr or (free < 105721) != said or b"OUT OF MEMORY" in r.stdout and free >= 105721:
            fail("DOS_HEAP_BYTES=%r with twinseek: %d %r %r" % (value, r.returncode, r.stdout[-200:], r.stderr))
    # Unset, the heap is the whole 250,000 bytes.
    env = {k: v for k, v in os.environ.items() if k != "DOS_HEAP_BYTES"}
    r = subprocess.run([args.probe, "heap", "1"], env=env, capture_output=True, timeout=60)
    checks += 1
    if r.returncode != 0 or r.stdout != b"free 250000\r\nleft 249999\r\n":
        fail("DOS_HEAP_BYTES unset: %d %r %r" % (r.returncode, r.stdout, r.stderr))
    # The cursor setter's help screen, whatever DOS_HEAP_BYTES holds.
    r = run(args.blinkup, "abc")
    checks += 1
    if r.returncode != 0 or r.stderr or not r.stdout:
        fail("blinkup with a bad DOS_HEAP_BYTES: %d %r" % (r.returncode, r.stderr))
    os.rmdir(work)
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
