#!/usr/bin/env python3
"""With the default banner settings every line of the two help screens, the
banners included, fits a DOS screen: 79 columns, so the cursor never wraps.

Usage: banner_width.py TWINSEEK BLINKUP
"""
import subprocess
import sys

twinseek, blinkup = sys.argv[1:3]
failures = 0
for command in ([twinseek, "/h"], [blinkup]):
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
print("2 programs, %d lines too long" % failures)
sys.exit(1 if failures else 0)
