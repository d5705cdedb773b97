#!/usr/bin/env python3
"""Runs the TWINCHECK cases of cases.txt against the real binaries.

    run_cases.py --binary BIN --twinseek BIN --work DIR --banner-file FILE [CASE ...]
    run_cases.py --wine --binary EXE ...     the Windows build, under wine
    run_cases.py --list                      the names of the cases

Each case makes a report, most often by running the real TWINSEEK on its
drives, may change the drives after that, and runs TWINCHECK on the report
as a user does: named as a file, or on standard input. Images and folders
come from descriptions as in TWINSEEK's table, whose notation this table
shares (tests/common/case_table.py). See cases.txt.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPORTS = os.path.join(HERE, "reports")
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402
from on_pty import run_on_pty  # noqa: E402
from wine import windows_path  # noqa: E402

WINE_CANNOT = {
    "control-names": "wine lists a Linux name with a control character but opens no path through it",
    "control-dirs": "wine lists a Linux name with a control character but opens no path through it",
}


def banners(path):
    """The banner lines of TWINSEEK and of TWINCHECK in this build."""
    return {"seek": case_table.banner_bytes(path), "check": case_table.banner_bytes(path, b"TWINCHECK")}


def written_report(name, seek_banner):
    """A report of reports/: the notation of the expected files, made bytes;
    a NAME.raw is the bytes as they stand."""
    if name.endswith(".raw"):
        with open(os.path.join(REPORTS, name), "rb") as f:
            return f.read()
    with open(os.path.join(REPORTS, name), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return case_table.notation_bytes(lines, seek_banner)


def report_form(report, form, where):
    """The report as a DOS or Unix tool may leave it: form=ctrl-z, one Ctrl-Z
    after its end (COPY's mark); ctrl-z-padded, Ctrl-Zs up to a whole 128
    bytes; lf, every CR taken out; some-lf, the CR of every other line."""
    if form == "ctrl-z":
        return report + b"\x1a"
    if form == "ctrl-z-padded":
        return report + b"\x1a" * (128 - len(report) % 128)
    if form == "lf":
        return report.replace(b"\r\n", b"\n")
    if form == "some-lf":
        lines = report.split(b"\r\n")
        return b"".join(l + (b"\n" if n % 2 else b"\r\n") for n, l in enumerate(lines[:-1])) + lines[-1]
    raise case_table.CaseError(where + ": form is ctrl-z, ctrl-z-padded, lf or some-lf")


def prepare(table, case, twinseek, banners, wine=None, user="case"):
    """The case's report, TWINCHECK's command line and environment, and the
    bytes for its standard input. The report's file is named for the case
    and for the user of it, so tests that run at once keep apart."""
    env, status, own = case_table.environment(case, ("form", "input"))
    seek_drives, _, check_drives = case["drives"].partition("->")
    check_drives = check_drives or seek_drives
    report, kind = None, case["report"].split(None, 1)
    if kind[0] == "seek":
        seek_env = dict(env)
        seek_env.pop("DOS_HEAP_BYTES", None)
        drives = table.drive_setting(seek_drives, case["where"])
        if drives is not None:
            seek_env["DOS_DRIVES"] = drives
        r = subprocess.run([twinseek] + case_table.arguments(kind[1] if len(kind) > 1 else "-"), env=seek_env,
                           cwd=table.work, capture_output=True, timeout=600)
        report = r.stdout
    elif kind[0] == "file":
        report = written_report(kind[1], banners["seek"])
    elif kind[0] != "none":
        raise case_table.CaseError(case["where"] + ": REPORT is seek ARGS, file NAME or none")
    if "form" in own and report is not None:
        report = report_form(report, own["form"], case["where"])
    drives = table.drive_setting(check_drives, case["where"], wine)
    if drives is not None:
        env["DOS_DRIVES"] = drives
    path = os.path.join(table.work, "%s.%s.log" % (case["name"], user))
    if report is not None:
        with open(path, "wb") as f:
            f.write(report)
    given = case_table.arguments(case["arguments"])
    args = [(windows_path(path) if wine else path).encode() if a == b"@" else a for a in given]
    piped = report is not None and b"@" not in given
    return {"report": report, "args": args, "env": env, "input": report if piped else b"", "status": status,
            "terminal": own.get("input") == "terminal"}


def run_case(table, case, binary, twinseek, banners, wine=None):
    user = "wine" if wine else "case"
    p = prepare(table, case, twinseek, banners, wine, user)
    env = p["env"]
    argv = [os.fsencode(os.path.abspath(binary))] + p["args"]
    if wine:
        argv, env = wine.command(argv), wine.environment(env)
    out_path = os.path.join(table.work, "%s.%s.out" % (case["name"], user))
    if p["terminal"]:
        r = on_terminal(argv, env, table.work, out_path)
    else:
        r = subprocess.run(argv, env=env, cwd=table.work, input=p["input"], capture_output=True, timeout=600)
    with open(out_path, "wb") as f:
        f.write(r.stdout)
    return case_table.judge(r, p["status"], table.expected_text(case), banners["check"], case["where"])


def on_terminal(argv, env, work, out_path):
    """The program with a terminal for standard input and standard error, as
    when typed at a prompt, standard output to a file; a program that waits
    on the terminal is ended after a bound, with status 124."""
    command = [b"/usr/bin/timeout", b"--foreground", b"-k", b"5", b"30"] + [os.fsencode(a) for a in argv]
    here = os.getcwd()
    os.chdir(work)
    try:
        received, status = run_on_pty(command, output=out_path, env=env)
    finally:
        os.chdir(here)
    with open(out_path, "rb") as f:
        stdout = f.read()
    return subprocess.CompletedProcess(argv, status, stdout, received)


def main():
    ap = case_table.options(__doc__)
    ap.add_argument("--twinseek")
    a = ap.parse_args()
    table = case_table.Table("twincheck", a.work, a.table)
    if a.list:
        print("\n".join(c["name"] for c in table.cases))
        return 0
    if not (a.binary and a.twinseek and a.work and a.banner_file):
        ap.error("--binary, --twinseek, --work and --banner-file are needed to run cases")
    os.makedirs(table.work, exist_ok=True)
    b, twinseek = banners(a.banner_file), os.path.abspath(a.twinseek)
    return case_table.run_rows(table, a.cases, lambda case, wine: run_case(table, case, a.binary, twinseek, b, wine),
                               a.wine, WINE_CANNOT)


if __name__ == "__main__":
    sys.exit(main())
