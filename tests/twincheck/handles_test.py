#!/usr/bin/env python3
"""TWINCHECK with fewer handles than a run has files, and the bytes it reads.

    handles_test.py --binary BIN --probe BIN --twinseek BIN --work DIR --banner-file FILE

The probe is TWINCHECK whose opens beyond TWINCHECK_HANDLES are refused as
DOS refuses them: with 2, 3 and 5 handles its output and exit status must be
the program's own with all of them, on the rows of cases.txt below. And it
counts what it reads: on a drive whose runs all hold the same bytes each file
is read once, no more; on one of true and false multiples never more than
the files of the runs hold. A file that grows while it is read is no copy;
one renamed after the search found it is found by its new name.
With TWINCHECK_OPEN_FINDS each plain path is left to the open that reads it,
as on DOS: every row of cases.txt gives its expected output so, and each
file costs one lookup, its open, but a line that can be read more ways than
one, whose file is searched for first.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402
import findings  # noqa: E402
import run_cases  # noqa: E402

ROWS = ["stamp-stdin", "size-only", "two-drives", "later-image", "flag-names", "control-names", "many-files",
        "damaged-loop"]
CAPS = [2, 3, 5]
CLOSING = re.compile(case_table.CLOSING)


# Rows whose files a host image's search finds otherwise than its open: the
# search takes a name's case as it stands, where the open and every DOS
# kernel take it in upper case.
OPEN_CANNOT = {"spellings"}

# Far more opens than any row takes with two handles (many-files: 460); a
# program that opens on without end stops there, and the row fails at once.
OPENS_MOST = 5000


def run(binary, prepared, work, extra):
    env = dict(prepared["env"], TWINCHECK_OPENS_MOST=str(OPENS_MOST), **extra)
    try:
        r = subprocess.run([binary] + prepared["args"], env=env, cwd=work, input=prepared["input"],
                           capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return b"no end within 120 seconds", -1
    return CLOSING.sub(b"<CLOSING>", r.stdout), r.returncode


def counts(path):
    with open(path) as f:
        return {k: int(v) for k, v in (line.split() for line in f)}


def run_sizes(report):
    """The sizes of the report's size lines, all together."""
    return sum(int(m.group(1)) for m in re.finditer(rb"\r\n ([0-9]+) [0-9]{2}-[0-9]{2}-[0-9]{2} ", report))


def unplain(report):
    """The path lines that may be read more ways than one: with flags at
    their end, or a "?" for a control byte; their files are searched for."""
    paths = re.findall(rb"\r\n([A-Z]:\\[^\r]*)", report)
    return sum(1 for p in paths if b"?" in p or re.search(rb" [hrs]$", p))


def twins_folder(a, table, name):
    """A fresh copy of the twins folder as drive C:, its settings, and
    TWINSEEK's report of it."""
    folder = os.path.join(table.work, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(table.drive("twins-folder", "handles_test.py"), folder, copy_function=shutil.copy2)
    env = dict(os.environ, TZ="UTC", DOS_DRIVES="C=" + folder)
    env.pop("DOS_HEAP_BYTES", None)
    report = subprocess.run([os.path.abspath(a.twinseek)], env=env, capture_output=True, timeout=600).stdout
    return folder, env, report


def grows(a, table):
    """A file that another program writes to while it is read: longer at the
    end of its read than the report and its directory entry said."""
    folder, env, report = twins_folder(a, table, "handles-grows")
    env["TWINCHECK_GROWS"] = "C:\\SAME\\B.TXT=" + os.path.join(folder, "SAME", "B.TXT")
    r = subprocess.run([os.path.abspath(a.probe)], env=env, input=report, capture_output=True, timeout=600)
    run = r.stdout.split(b"\r\n\r\n")[1]
    want = (b"Run 1: split\r\n same 1        C:\\COPY.TXT r\r\n same 1        C:\\SAME\\A.TXT\r\n"
            b" size changed  C:\\SAME\\B.TXT")
    if run != want or r.returncode != 1:
        return ["a file grown while read: status %d, run %r" % (r.returncode, run)]
    return []


def renamed(a, table):
    """A file renamed, in ASCII case alone, after the search found it: its
    open finds the name gone, and then the directory read again names it."""
    folder, env, report = twins_folder(a, table, "handles-renamed")
    same = os.path.join(folder, "SAME")
    env["TWINCHECK_RENAMES"] = "C:\\SAME\\B.TXT=%s=%s" % (os.path.join(same, "B.TXT"), os.path.join(same, "b.txt"))
    r = subprocess.run([os.path.abspath(a.probe)], env=env, input=report, capture_output=True, timeout=600)
    run = r.stdout.split(b"\r\n\r\n")[1]
    want = (b"Run 1: confirmed\r\n same 1        C:\\COPY.TXT r\r\n same 1        C:\\SAME\\A.TXT\r\n"
            b" same 1        C:\\SAME\\B.TXT")
    names = os.listdir(same)
    if run != want or "b.txt" not in names or "B.TXT" in names:
        return ["a file renamed after its search: status %d, run %r" % (r.returncode, run)]
    return []


def open_finds(a, table, banners):
    """Every row, with each plain path left to the open that reads it."""
    os.environ["TWINCHECK_OPEN_FINDS"] = "1"
    faults = []
    try:
        for case in table.cases:
            if case["name"] in OPEN_CANNOT:
                continue
            problems = run_cases.run_row(table, case, os.path.abspath(a.probe), os.path.abspath(a.twinseek), banners,
                                         user="open")
            faults += ["%s, paths left to their open: %s" % (case["name"], p) for p in problems]
    finally:
        del os.environ["TWINCHECK_OPEN_FINDS"]
    return faults


def main():
    ap = argparse.ArgumentParser()
    for name in ("binary", "probe", "twinseek", "work", "banner-file"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    table = case_table.Table("twincheck", a.work)
    work, banners, by_name = table.work, run_cases.banners(a.banner_file), table.by_name
    faults = []
    for name in ROWS:
        prepared = run_cases.prepare(table, by_name[name], os.path.abspath(a.twinseek), banners, user="handles")
        want = run(os.path.abspath(a.binary), prepared, work, {})
        for cap in CAPS:
            got = run(os.path.abspath(a.probe), prepared, work, {"TWINCHECK_HANDLES": str(cap)})
            if got != want:
                faults.append("%s with %d handles: status %d, output %s the program's (status %d)"
                              % (name, cap, got[1], "as" if got[0] == want[0] else "unlike", want[1]))
    # With one handle no file can be read beside another: none is told alike
    # or unlike, each that was to be compared is unreadable; empty files
    # need no reading.
    prepared = run_cases.prepare(table, by_name["stamp-stdin"], os.path.abspath(a.twinseek), banners, user="handles")
    out, status = run(os.path.abspath(a.probe), prepared, work, {"TWINCHECK_HANDLES": "1"})
    verdicts = [v for v, path in re.findall(rb"\r\n (same [0-9]+|differs|unreadable) +([^\r]*)", out)
                if not path.startswith(b"C:\\EMPTY\\")]
    if status != 1 or not verdicts or set(verdicts) != {b"unreadable"}:
        faults.append("stamp-stdin with 1 handle: status %d, verdicts %s" % (status, sorted(set(verdicts))))
    # Read once when all match; never more than the runs hold. Left to
    # their open, the files of a run that matches take one lookup each.
    for name, exact in (("all-confirmed", True), ("stamp-stdin", False), ("many-files", False)):
        prepared = run_cases.prepare(table, by_name[name], os.path.abspath(a.twinseek), banners, user="handles")
        files = prepared["report"].count(b"\r\n ") - 1
        total = run_sizes(prepared["report"])
        for extra in ({}, {"TWINCHECK_OPEN_FINDS": "1"}):
            log = os.path.join(work, "handles-%s.counts" % name)
            run(os.path.abspath(a.probe), prepared, work, dict(extra, TWINCHECK_COUNTS=log))
            c = counts(log)
            if exact and (c["read"] != total or c["opens"] != files):
                faults.append("%s: %d bytes read in %d opens, not %d bytes in %d" % (name, c["read"], c["opens"], total, files))
            if exact and extra and c["searches"] != unplain(prepared["report"]):
                faults.append("%s, paths left to their open: %d searches, not one for each of the %d lines read"
                              " more ways than one" % (name, c["searches"], unplain(prepared["report"])))
            if not exact and c["read"] > total:
                faults.append("%s: %d bytes read, more than the %d of the runs' files" % (name, c["read"], total))
            print("%s%s: %d bytes read of %d, %d opens, %d searches"
                  % (name, " (left to the open)" if extra else "", c["read"], total, c["opens"], c["searches"]))
    faults += grows(a, table)
    faults += renamed(a, table)
    faults += open_finds(a, table, banners)
    return findings.finish(faults, "faults")


if __name__ == "__main__":
    sys.exit(main())
