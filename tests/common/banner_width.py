#!/usr/bin/env python3
"""With the default banner settings every line of the three help screens, the
banners included, fits a DOS screen: 79 columns, so the cursor never wraps.

Usage: banner_width.py TWINSEEK BLINKUP TWINCHECK
"""
import subprocess
import sys

twinseek, blinkup, twincheck = sys.argv[1:4]
failures = 0
for command in ([twinseek, "/h"], [blinkup], [twincheck, "/h"]):
    out = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, env={},
                         start_new_session=True).stdout
    lines = out.split(b"\r\n")
    if len(lines) < 10:
        failures += 1
        print("FAIL: %s wrote only %r" % (" ".join(command), out))
    for line in lines:
        if len(line) > 79:
            failures += 1
            print("FAIL: %s: %d columns: %r" % (" ".join(command), len(line), line))
print("3 programs, %d lines too long" % failures)
sys.exit(1 if failures else 0)
