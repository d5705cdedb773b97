#!/usr/bin/env python3
"""readme_sizes.py NOTES EXE...: each program's size in the DOS notes' table,
"about N KB", holds for the build: the file is within N - 1 and N + 1 KB
(1 KB = 1024 bytes), so the figure stays true while the code changes a little
and is caught when it grows or shrinks by more."""
import os
import re
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    readme = f.read()
problems = []
for exe in sys.argv[2:]:
    name = os.path.basename(exe)
    m = re.search(r"^\| `[^`]*/%s` \| about ([0-9]+) KB \|" % re.escape(name), readme, re.M)
    size = os.path.getsize(exe)
    if not m:
        problems.append("%s: no row `.../%s` | about N KB |" % (os.path.basename(sys.argv[1]), name))
    elif not (int(m.group(1)) - 1) * 1024 <= size <= (int(m.group(1)) + 1) * 1024:
        problems.append("%s is %d bytes, the notes say about %s KB" % (name, size, m.group(1)))
    else:
        print("ok   %s: %d bytes, about %s KB" % (name, size, m.group(1)))
for p in problems:
    print("FAIL " + p)
sys.exit(1 if problems else 0)
