#!/usr/bin/env python3
"""TWINSEEK's writer and TWINCHECK's reader cannot drift apart: every row of
TWINSEEK's case table, run by the real TWINSEEK and as its expected output
stands in tests/twinseek/, goes through TWINCHECK on the same drives.

    drift_test.py --twinseek BIN --twincheck BIN --work DIR --banner-file FILE

A whole report (its closing line last) must be read to its end: exit status
0 or 1, as many runs checked as the report found, and every file it lists
found on the drives as listed (none missing, none of another size), since
the drives are those the report was made on. Any other output of
TWINSEEK (help, a message, an early end) is no report: exit status 2.
"""
import argparse
import concurrent.futures
import importlib.util
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("twincheck_cases", os.path.join(HERE, "run_cases.py"))
cases_module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cases_module)
seek = cases_module.seek
SEEK_TABLE = os.path.join(os.path.dirname(HERE), "twinseek", "cases.txt")
WHOLE = re.compile(rb"\r\nChecked [0-9]+ files\. (Found ([0-9]+) runs of multiples\.|No multiples found on [^\r]*)\r\n\r\n"
                   + seek.CLOSING + rb"\r\n\Z")


def drives(case, sources, work):
    if case["drives"] == "-":
        return None
    mounts = []
    for word in case["drives"].split():
        letter, _, name = word.partition("=")
        src = sources[name]
        path = seek.build_image(src, work) if src["kind"] == "image" else seek.build_folder(src, work)
        mounts.append("%s=%s" % (letter, path))
    return ";".join(mounts)


def from_notation(text, where):
    """An expected output of TWINSEEK's table as the bytes it stands for."""
    lines = seek.expand_loops(text.split("\n"), where)
    if lines and lines[-1] == "":
        lines.pop()
    return cases_module.notation_bytes(lines, cases_module.BANNERS["seek"])


def judge(label, report, env, twincheck, work):
    r = subprocess.run([twincheck], input=report, env=env, cwd=work, capture_output=True, timeout=900)
    m = WHOLE.search(report)
    if m is None:
        return [] if r.returncode == 2 else ["%s: no whole report, yet exit status %d" % (label, r.returncode)]
    found = int(m.group(2) or 0)
    checked = re.search(rb"\r\nChecked ([0-9]+) runs? of multiples: ", r.stdout)
    faults = []
    if r.returncode not in (0, 1):
        tail = r.stdout[-200:].decode("cp437", "replace")
        faults.append("%s: a whole report, yet exit status %d: ...%s" % (label, r.returncode, tail))
    elif checked is None or int(checked.group(1)) != found:
        faults.append("%s: %s runs checked of the %d found" % (label, checked and checked.group(1), found))
    for m in re.finditer(rb"\r\n (missing|size changed) +([^\r]*)", r.stdout):
        faults.append("%s: %s %s" % (label, m.group(1).decode(), m.group(2).decode("cp437")))
    return faults


def check_case(case, sources, a, work):
    env = {k: v for k, v in os.environ.items() if k not in ("DOS_DRIVES", "DOS_HEAP_BYTES")}
    env["TZ"] = "UTC"
    for word in case["env"].split():
        k, _, v = word.partition("=")
        if k != "status":
            env[k] = v
    setting = drives(case, sources, work)
    if setting is not None:
        env["DOS_DRIVES"] = setting
    r = subprocess.run([a.twinseek] + seek.arguments(case["arguments"]), env=env, cwd=work,
                       capture_output=True, timeout=900)
    # TWINCHECK is given the memory it has, whatever the finder had.
    env.pop("DOS_HEAP_BYTES", None)
    faults = judge("%s (TWINSEEK's output)" % case["name"], r.stdout, env, a.twincheck, work)
    expected = from_notation(seek.expected_text(case), case["where"])
    faults += judge("%s (expected output)" % case["name"], expected, env, a.twincheck, work)
    return case["name"], bool(WHOLE.search(r.stdout)), faults


def main():
    ap = argparse.ArgumentParser()
    for name in ("twinseek", "twincheck", "work", "banner-file"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    a.twinseek, a.twincheck = os.path.abspath(a.twinseek), os.path.abspath(a.twincheck)
    work = os.path.abspath(a.work)
    os.makedirs(work, exist_ok=True)
    cases_module.banners(a.banner_file)
    sources, cases = seek.read_table(SEEK_TABLE)
    faults, whole = [], 0
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for name, is_whole, f in pool.map(lambda c: check_case(c, sources, a, work), cases):
            whole += is_whole
            faults += f
            print(("FAIL " if f else "ok   ") + name + ("" if is_whole else " (no report)"))
    for f in faults:
        print("FAIL " + f)
    print("%d cases, %d whole reports, %d faults" % (len(cases), whole, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
