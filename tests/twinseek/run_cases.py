#!/usr/bin/env python3
"""Runs the TWINSEEK cases of cases.txt against the real binary.

    run_cases.py --binary BIN --work DIR --banner-file FILE [CASE ...]
    run_cases.py --wine --binary EXE ...     the Windows build, under wine
    run_cases.py --list                      the names of the cases
    run_cases.py --folder DESCRIPTION OUT    lay a description out as a folder

Every case names its drives (FAT images made by tests/images/mkimage.py from
a description, or host folders laid out from one), its arguments and its
expected output. Images and folders are built once and cached in DIR by the
hash of what they are made from (tests/common/case_table.py). See cases.txt
for the notation.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "common"))
import case_table  # noqa: E402
from wine import silent_failure  # noqa: E402

# Cases that no Windows program can meet under wine, for reasons outside it.
WINE_CANNOT = {
    "invalid-high": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "device-accented": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "device-byte-ff": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "devices-65535": "a Windows command line holds at most 32767 characters",
    "folder-control": "wine lists a Linux name with a control character but opens no path through it",
}


def run_case(table, case, binary, banner, wine=None):
    env, status, _ = case_table.environment(case)
    drives = table.drive_setting(case["drives"], case["where"], wine)
    if drives is not None:
        env["DOS_DRIVES"] = drives
    argv = [os.fsencode(os.path.abspath(binary))] + case_table.arguments(case["arguments"])
    if wine:
        argv, env = wine.command(argv), wine.environment(env)
    r = subprocess.run(argv, env=env, cwd=table.work, capture_output=True, timeout=600)
    if wine and silent_failure([binary], r):
        r = subprocess.run(argv, env=env, cwd=table.work, capture_output=True, timeout=600)
    problems = case_table.judge(r, status, table.expected_text(case), banner, case["where"], errors_with_status=True)
    if problems:
        with open(os.path.join(table.work, case["name"] + ".out"), "wb") as f:
            f.write(r.stdout)
    return problems


def main():
    ap = case_table.options(__doc__)
    ap.add_argument("--folder", nargs=2, metavar=("DESCRIPTION", "OUT"),
                    help="only lay out DESCRIPTION as a host folder OUT")
    a = ap.parse_args()
    if a.folder:
        case_table.lay_out_folder(a.folder[0], a.folder[1])
        return 0
    table = case_table.Table("twinseek", a.work, a.table)
    if a.list:
        print("\n".join(c["name"] for c in table.cases))
        return 0
    if not (a.binary and a.work and a.banner_file):
        ap.error("--binary, --work and --banner-file are needed to run cases")
    banner = case_table.banner_bytes(a.banner_file)
    return case_table.run_rows(table, a.cases, lambda case, wine: run_case(table, case, a.binary, banner, wine),
                               a.wine, WINE_CANNOT)


if __name__ == "__main__":
    sys.exit(main())
