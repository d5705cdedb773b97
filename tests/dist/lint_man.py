#!/usr/bin/env python3
"""lint_man.py PAGE: the manual page renders without a single warning in groff
and in mandoc, fits a terminal of 60 columns (MANWIDTH=60 man -l), and has
the sections a Linux user looks for, in order."""
import os
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "CAVEATS", "EXAMPLES",
            "SEE ALSO"]
COLUMNS = 60

page = sys.argv[1]
problems = []
for command in (["groff", "-man", "-t", "-ww", "-z", page], ["mandoc", "-Tlint", "-W", "style", page]):
    r = subprocess.run(command, capture_output=True, text=True)
    said = (r.stdout + r.stderr).strip()
    if r.returncode != 0 or said:
        problems.append("%s (status %d): %s" % (" ".join(command[:-1]), r.returncode, said))
r = subprocess.run(["man", "-l", page], capture_output=True,
                   env=dict(os.environ, MANWIDTH=str(COLUMNS), LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING=""))
shown = r.stdout.decode("utf-8", "replace").split("\n")
wide = [line for line in shown if len(line) > COLUMNS]
if r.returncode != 0 or r.stderr or len(shown) < 20:
    problems.append("MANWIDTH=%d man -l (status %d): %s" % (COLUMNS, r.returncode, r.stderr.decode().strip()))
problems += ["wider than %d columns: %r" % (COLUMNS, line) for line in wide]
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
