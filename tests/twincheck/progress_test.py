#!/usr/bin/env python3
"""TWINCHECK's progress line: on standard error when that is a terminal, and
nothing of it anywhere else.

    progress_test.py --binary BIN --twinseek BIN --work DIR --banner-file FILE

On rows of cases.txt, run three ways: with every output a pipe, standard
error says nothing; with standard error a pty and standard output a file,
the pty gets progress lines alone ("Checking run N: BYTES bytes read",
each over the last), blanked out at the end, and the file the bytes of
the piped run; with both on the pty, every progress line is blanked out
before the output goes on, which is otherwise that of the piped run.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402
import findings  # noqa: E402
import run_cases  # noqa: E402
from on_pty import run_on_pty  # noqa: E402

# Reports named on the command line, as the pty is standard input; the
# last ends in an error after its first run.
ROWS = ["stamp-file", "size-only", "folder", "two-drives", "cut-in-run", "not-found"]
CLOSING = re.compile(case_table.CLOSING)
SHOWN = rb"\rChecking run [0-9]+: [0-9]+ bytes read *"
BLANKED = rb"\r +\r"


def main():
    ap = argparse.ArgumentParser()
    for name in ("binary", "twinseek", "work", "banner-file"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    table = case_table.Table("twincheck", a.work)
    work, banners = table.work, run_cases.banners(a.banner_file)
    binary = os.path.abspath(a.binary)
    faults = []
    for name in ROWS:
        p = run_cases.prepare(table, table.by_name[name], os.path.abspath(a.twinseek), banners, user="progress")
        env = dict(p["env"], LC_ALL="C")
        argv = [binary] + [os.fsdecode(x) for x in p["args"]]
        piped = subprocess.run(argv, env=env, cwd=work, capture_output=True, timeout=600)
        want = CLOSING.sub(b"<CLOSING>", piped.stdout)
        if piped.stderr:
            faults.append("%s, piped: standard error %r" % (name, piped.stderr[:200]))

        out = os.path.join(work, "%s.progress.out" % name)
        shown, status = run_on_pty(argv, output=out, env=env)
        with open(out, "rb") as f:
            got = CLOSING.sub(b"<CLOSING>", f.read())
        if got != want or status != piped.returncode:
            faults.append("%s, standard error on a pty: output or status unlike the piped run's" % name)
        if not re.fullmatch(rb"(%s|%s)*" % (SHOWN, BLANKED), shown):
            faults.append("%s: the pty got more than progress lines: %r" % (name, shown[:300]))
        elif name != "not-found" and (not re.match(rb"\rChecking run 1: ", shown) or
                                      not re.search(BLANKED + rb"$", shown)):
            faults.append("%s: no progress line, or not blanked at the end: %r" % (name, shown[:300]))
        elif name == "not-found" and shown:
            faults.append("%s: progress without a report: %r" % (name, shown))

        both, status = run_on_pty(argv, env=env)
        # Each progress line is followed by another or by its blanking.
        for m in re.finditer(SHOWN, both):
            if not re.match(rb"%s|%s" % (SHOWN, BLANKED), both[m.end():]):
                faults.append("%s: output over a progress line: %r" % (name, both[m.start():m.end() + 40]))
                break
        rest = CLOSING.sub(b"<CLOSING>", re.sub(BLANKED, b"", re.sub(SHOWN, b"", both)))
        if rest != want or status != piped.returncode:
            faults.append("%s, all on a pty: output or status unlike the piped run's" % name)
        print("%s: %d progress lines" % (name, len(re.findall(SHOWN, shown))))
    return findings.finish(faults, "faults")


if __name__ == "__main__":
    sys.exit(main())
