#!/usr/bin/env python3
"""lint_man.py PAGE: the manual page renders without a single warning in groff
and in mandoc, and has the sections a Linux user looks for, in order."""
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES", "SEE ALSO"]

page = sys.argv[1]
problems = []
for command in (["groff", "-man", "-t", "-ww", "-z", page], ["mandoc", "-Tlint", "-W", "style", page]):
    r = subprocess.run(command, capture_output=True, text=True)
    said = (r.stdout + r.stderr).strip()
    if r.returncode != 0 or said:
        problems.append("%s (status %d): %s" % (" ".join(command[:-1]), r.returncode, said))
with open(page, encoding="ascii") as f:
    text = f.read()
found = [re.sub(r'^\.SH\s+"?([^"]*)"?\s*$', r"\1", line) for line in text.splitlines() if line.startswith(".SH")]
if found != SECTIONS:
    problems.append("sections %s, expected %s" % (found, SECTIONS))
if ".TS" in text and not text.startswith("'\\\" t\n"):
    problems.append("a table, but no '\\\" t first line to have man run tbl")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
