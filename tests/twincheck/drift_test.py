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
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "common"))
import case_table  # noqa: E402
import findings  # noqa: E402

WHOLE = re.compile(rb"\r\nChecked [0-9]+ files\. (Found ([0-9]+) runs of multiples\.|No multiples found on [^\r]*)\r\n\r\n"
                   + case_table.CLOSING + rb"\r\n\Z")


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


def check_case(table, case, a, banner):
    env, _, _ = case_table.environment(case)
    setting = table.drive_setting(case["drives"], case["where"])
    if setting is not None:
        env["DOS_DRIVES"] = setting
    r = subprocess.run([a.twinseek] + case_table.arguments(case["arguments"]), env=env, cwd=table.work,
                       capture_output=True, timeout=900)
    # TWINCHECK is given the memory it has, whatever the finder had.
    env.pop("DOS_HEAP_BYTES", None)
    faults = judge("%s (TWINSEEK's output)" % case["name"], r.stdout, env, a.twincheck, table.work)
    # An expected output of TWINSEEK's table as the bytes it stands for.
    expected = case_table.notation_bytes(case_table.notation_lines(table.expected_text(case), case["where"]), banner)
    faults += judge("%s (expected output)" % case["name"], expected, env, a.twincheck, table.work)
    return case["name"], bool(WHOLE.search(r.stdout)), faults


def main():
    ap = argparse.ArgumentParser()
    for name in ("twinseek", "twincheck", "work", "banner-file"):
        ap.add_argument("--" + name, required=True)
    a = ap.parse_args()
    a.twinseek, a.twincheck = os.path.abspath(a.twinseek), os.path.abspath(a.twincheck)
    table = case_table.Table("twinseek", a.work)
    os.makedirs(table.work, exist_ok=True)
    banner, cases = case_table.banner_bytes(a.banner_file), table.cases
    faults, whole = [], 0
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for name, is_whole, f in pool.map(lambda c: check_case(table, c, a, banner), cases):
            whole += is_whole
            faults += f
            print(("FAIL " if f else "ok   ") + name + ("" if is_whole else " (no report)"))
    return findings.finish(faults, "faults", "%d cases, %d whole reports, " % (len(cases), whole))


if __name__ == "__main__":
    sys.exit(main())
