#!/usr/bin/env python3
"""A report changed at random is read without a fault: TWINCHECK ends with
exit status 0, 1 or 2, writes nothing to standard error, in time; and what
it writes ends with its closing line or with one message and BEL. Its
verdicts hold too: every path line it writes is a line of the report, and a
number that TWINSEEK never writes (a size or a count with a leading zero)
makes the report refused, never read as one of its lines.

    mutants_test.py --binary BIN --twinseek BIN --work DIR --banner-file FILE [--count N]

The mutants (seeded, so each run tries the same) are made from TWINSEEK's
reports of the table's drives: bytes changed, lines dropped, doubled or cut,
digits of the sizes changed, a zero put before a number, a file of a run
named twice, the report cut anywhere; a run that names one file twice is
never confirmed. Run in the sanitized
build too, so a read past a buffer is a fault.
"""
import argparse
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402
import findings  # noqa: E402
import run_cases  # noqa: E402
ENDS = re.compile(rb"(ELAPSED: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}\r\n|\x07)\Z")


def mutate(report, rng):
    lines = report.split(b"\r\n")
    kind = rng.randrange(8)
    if kind == 0:
        data = bytearray(report)
        for _ in range(rng.randrange(1, 4)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        return bytes(data)
    if kind == 1 and len(lines) > 5:
        del lines[rng.randrange(3, len(lines))]
    elif kind == 2:
        i = rng.randrange(len(lines))
        lines.insert(i, lines[i])
    elif kind == 3:
        i = rng.randrange(len(lines))
        lines[i] = lines[i][:rng.randrange(len(lines[i]) + 1)]
    elif kind == 4:
        sizes = [i for i, l in enumerate(lines) if re.match(rb" [0-9]+ ", l)]
        if sizes:
            i = rng.choice(sizes)
            lines[i] = re.sub(rb"[0-9]", lambda m: str(rng.randrange(10)).encode(), lines[i], count=3)
    elif kind == 5:
        numbers = [i for i, l in enumerate(lines) if re.match(rb" [0-9]+ |Checked [0-9]+ ", l)]
        if numbers:
            i = rng.choice(numbers)
            lines[i] = re.sub(rb"(?<=[ ])([0-9])", rb"0\1", lines[i], count=1)
    elif kind == 6:
        # a file of a run named twice, as a hand-joined report may
        paths = [i for i in range(len(lines) - 1) if re.match(rb"[A-Z]:\\", lines[i]) and
                 re.match(rb" [0-9]+ ", lines[i + 1])]
        if paths:
            i = rng.choice(paths)
            lines[i + 2:i + 2] = lines[i:i + 2]
    else:
        return report[:rng.randrange(len(report))]
    return b"\r\n".join(lines)


LEADING_ZERO = re.compile(rb"\r\n( 0[0-9]+ [0-9]{2}-[0-9]{2}-[0-9]{2} [0-9:]{8}|Checked 0[0-9]+ files)\r\n")
REFUSED = re.compile(rb"\r\n(Line [0-9]+ is not a line of a TWINSEEK report|The report ends early, after line [0-9]+|"
                     rb"Line [0-9]+ counts [0-9]+ runs, the report lists [0-9]+|TWINSEEK ended before its report: [^\r]*)"
                     rb"\r\n\x07\Z")
VERDICT = re.compile(rb"\r\n (?:same [0-9]+ *|differs *|missing *|size changed *|unreadable *|not checked *|"
                     rb"same file *|cross-linked *) ([^\r]*)")
CONFIRMED = re.compile(rb"\r\nRun [0-9]+: confirmed\r\n(.*?)\r\n\r\n", re.S)


def verdict_faults(report, output, status):
    """What the output says against the report: refused where a number has a
    leading zero before the first line that is otherwise wrong is beyond
    this test; every path line written is one of the report's."""
    faults = []
    m = LEADING_ZERO.search(report)
    if m and not (status == 2 and REFUSED.search(output)):
        faults.append("a leading zero (%r) not refused: exit status %d" % (m.group(1), status))
    lines = set(report.replace(b"\r\n", b"\n").split(b"\n"))
    for path in VERDICT.findall(output):
        if path not in lines:
            faults.append("a verdict for %r, no line of the report" % path)
    # One file twice in a run is no copy of itself. A line with "?" may stand
    # for several names, each a file of its own.
    for block in CONFIRMED.findall(output):
        paths = [l[15:] for l in block.split(b"\r\n")]
        twice = {p for p in paths if paths.count(p) > 1 and b"?" not in p}
        if twice:
            faults.append("a run confirmed with %r twice" % sorted(twice)[0])
    return faults


def main():
    ap = argparse.ArgumentParser()
    for name in ("binary", "twinseek", "work", "banner-file"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--count", type=int, default=300)
    a = ap.parse_args()
    table = case_table.Table("twincheck", a.work)
    work, banners = table.work, run_cases.banners(a.banner_file)
    bases = [run_cases.prepare(table, table.by_name[n], os.path.abspath(a.twinseek), banners, user="mutants")
             for n in ("stamp-stdin", "two-drives", "flag-names", "control-names", "many-files")]
    rng = random.Random(15)
    faults = []
    for n in range(a.count):
        base = rng.choice(bases)
        report = mutate(base["report"], rng)
        try:
            r = subprocess.run([os.path.abspath(a.binary)], input=report, env=base["env"], cwd=work,
                               capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            faults.append("mutant %d: no end within 60 seconds" % n)
            continue
        wrong = verdict_faults(report, r.stdout, r.returncode)
        if r.returncode not in (0, 1, 2) or r.stderr or not ENDS.search(r.stdout) or wrong:
            path = os.path.join(work, "mutant-%d.log" % n)
            with open(path, "wb") as f:
                f.write(report)
            faults.append("mutant %d (%s): exit status %d, %r, output ending %r %s"
                          % (n, path, r.returncode, r.stderr[:300], r.stdout[-80:], "; ".join(wrong)))
    return findings.finish(faults, "faults", "%d mutants, " % a.count)


if __name__ == "__main__":
    sys.exit(main())
