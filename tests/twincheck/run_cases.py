#!/usr/bin/env python3
"""Runs the TWINCHECK cases of cases.txt against the real binaries.

    run_cases.py --binary BIN --twinseek BIN --work DIR --banner-file FILE [CASE ...]
    run_cases.py --wine --binary EXE ...     the Windows build, under wine
    run_cases.py --list                      the names of the cases

Each case makes a report, most often by running the real TWINSEEK on its
drives, may change the drives after that, and runs TWINCHECK on the report
as a user does: named as a file, or on standard input. Images and folders
come from descriptions as in TWINSEEK's table (tests/twinseek/run_cases.py,
whose notation this table shares). See cases.txt.
"""
import argparse
import difflib
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REPORTS = os.path.join(HERE, "reports")
sys.path.insert(0, os.path.join(ROOT, "tests", "twinseek"))
import run_cases as seek  # noqa: E402
from wine import WineSession, windows_path  # noqa: E402
from on_pty import run_on_pty  # noqa: E402

CaseError = seek.CaseError
# The closing line that a written report of reports/ gets for <CLOSING>.
SAMPLE_CLOSING = b" DATE: Thu 24-December-2026 10:00:00   ELAPSED: 00:00:01.25"

WINE_CANNOT = {
    "control-names": "wine lists a Linux name with a control character but opens no path through it",
    "control-dirs": "wine lists a Linux name with a control character but opens no path through it",
}


# ------------------------------------------------------ descriptions, images

def description_path(name):
    """A description of this folder, of TWINSEEK's or of tests/images; A+B is
    A with the directives of B after its own (B's format line left out): a
    drive changed after its report."""
    if "+" in name:
        first, second = name.split("+", 1)
        with open(description_path(first), encoding="utf-8") as f:
            text = f.read()
        with open(description_path(second), encoding="utf-8") as f:
            text += "".join(l for l in f if not l.startswith("format"))
        out = os.path.join(WORK, "descriptions", name.replace("/", "_"))
        os.makedirs(os.path.dirname(out), exist_ok=True)
        if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
            # Written whole before it takes the name: other cases read it at once.
            partial = "%s.%d" % (out, os.getpid())
            with open(partial, "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(partial, out)
        return out
    for folder in (HERE, os.path.join(ROOT, "tests", "twinseek"), os.path.join(ROOT, "tests", "images")):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            return p
    raise CaseError("no description " + name)


seek.description_path = description_path
WORK = None


def fat_loop(data, name, where):
    """The first cluster of NAME made its own successor in the FAT (FAT16)."""
    data = bytearray(data)
    cluster = seek.cluster_of(data, name, where)
    volume = 0
    if data[0] not in (0xEB, 0xE9):  # a partition table: the first partition
        volume = int.from_bytes(data[446 + 8:446 + 12], "little") * 512
    sector = int.from_bytes(data[volume + 11:volume + 13], "little")
    reserved = int.from_bytes(data[volume + 14:volume + 16], "little")
    fats = data[volume + 16]
    per_fat = int.from_bytes(data[volume + 22:volume + 24], "little")
    for n in range(fats):
        at = volume + (reserved + n * per_fat) * sector + 2 * cluster
        data[at:at + 2] = cluster.to_bytes(2, "little")
    return bytes(data)


def build_source(source, work):
    if source["kind"] == "folder":
        return seek.build_folder(source, work)
    base = seek.build_image(source, work)
    if not source["loops"]:
        return base
    key = "%s-loop-%s.img" % (source["name"], os.path.basename(base)[:-4])

    def edit(out):
        with open(base, "rb") as f:
            data = f.read()
        for name in source["loops"]:
            data = fat_loop(data, name, source["where"])
        with open(out, "wb") as f:
            f.write(data)

    return seek.locked_build(work, key, edit)


# ---------------------------------------------------------------- the table

def read_table(path):
    sources, cases = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = "%s:%d" % (os.path.basename(path), number)
            kind = line.split(None, 1)[0]
            if kind in ("image", "folder"):
                words = shlex.split(line)
                loops = [w[5:] for w in words[3:] if w.startswith("loop=")]
                edits = [w for w in words[3:] if not w.startswith("loop=")]
                sources[words[1]] = {"kind": kind, "name": words[1], "description": words[2],
                                     "edits": seek.parse_edits(edits, where), "loops": loops, "where": where}
            elif kind == "case":
                fields = [x.strip() for x in line[len("case"):].split("|")]
                if len(fields) < 5:
                    raise CaseError(where + ": case NAME | DRIVES | REPORT | ARGUMENTS | EXPECTED [| SETTINGS]")
                cases.append({"name": fields[0], "drives": fields[1], "report": fields[2],
                              "arguments": fields[3], "expected": fields[4],
                              "env": fields[5] if len(fields) > 5 else "", "where": where})
            else:
                raise CaseError(where + ": unknown row " + kind)
    return sources, cases


def drive_setting(text, sources, work, wine, where):
    mounts = []
    for word in text.split():
        letter, _, name = word.partition("=")
        if name not in sources:
            raise CaseError("%s: no image or folder %s" % (where, name))
        path = build_source(sources[name], work)
        mounts.append("%s=%s" % (letter, windows_path(path) if wine else path))
    return ";".join(mounts)


def notation_bytes(lines, seek_banner):
    """Lines in the notation of the expected files (<BANNER>, <CLOSING>,
    <BEL>, <DOTS:N>, <X:HH>, <EOF>) as the bytes they stand for."""
    out = b""
    for line in lines:
        end = b"\r\n"
        if line.endswith("<EOF>"):
            line, end = line[:-5], b""
        for piece in re.split(r"(<[A-Z]+(?::[0-9A-F]+)?>)", line):
            if piece == "<BANNER>":
                out += seek_banner
            elif piece == "<CLOSING>":
                out += SAMPLE_CLOSING
            elif piece == "<BEL>":
                out += b"\x07"
            elif piece.startswith("<DOTS:"):
                out += b"." * int(piece[6:-1])
            elif piece.startswith("<X:"):
                out += bytes([int(piece[3:5], 16)])
            else:
                out += piece.encode("cp437")
        out += end
    return out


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
    return notation_bytes(lines, seek_banner)


# ------------------------------------------------------------------- running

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
    raise CaseError(where + ": form is ctrl-z, ctrl-z-padded, lf or some-lf")


def prepare(case, sources, twinseek, work, wine=None, user="case"):
    """The case's report, TWINCHECK's command line and environment, and the
    bytes for its standard input. The report's file is named for the case
    and for the user of it, so tests that run at once keep apart."""
    env = {k: v for k, v in os.environ.items() if k not in ("DOS_DRIVES", "DOS_HEAP_BYTES")}
    env["TZ"] = "UTC"
    status, form, terminal = 0, None, False
    for word in case["env"].split():
        k, _, v = word.partition("=")
        if k == "status":
            status = int(v)
        elif k == "form":
            form = v
        elif word == "input=terminal":
            terminal = True
        else:
            env[k] = v
    seek_drives, _, check_drives = case["drives"].partition("->")
    check_drives = check_drives or seek_drives
    report, kind = None, case["report"].split(None, 1)
    if kind[0] == "seek":
        seek_env = dict(env, DOS_DRIVES=drive_setting(seek_drives, sources, work, False, case["where"]))
        seek_env.pop("DOS_HEAP_BYTES", None)
        r = subprocess.run([twinseek] + seek.arguments(kind[1] if len(kind) > 1 else "-"), env=seek_env,
                           cwd=work, capture_output=True, timeout=600)
        report = r.stdout
    elif kind[0] == "file":
        report = written_report(kind[1], BANNERS["seek"])
    elif kind[0] != "none":
        raise CaseError(case["where"] + ": REPORT is seek ARGS, file NAME or none")
    if form is not None and report is not None:
        report = report_form(report, form, case["where"])
    if check_drives.strip() != "-":
        env["DOS_DRIVES"] = drive_setting(check_drives, sources, work, wine, case["where"])
    path = os.path.join(work, "%s.%s.log" % (case["name"], user))
    if report is not None:
        with open(path, "wb") as f:
            f.write(report)
    args = [(windows_path(path) if wine else path).encode() if a == b"@" else a
            for a in seek.arguments(case["arguments"])]
    piped = report is not None and b"@" not in seek.arguments(case["arguments"])
    return {"report": report, "args": args, "env": env, "input": report if piped else b"", "status": status,
            "terminal": terminal}


def run_case(case, sources, binary, twinseek, work, banners, wine=None):
    user = "wine" if wine else "case"
    p = prepare(case, sources, twinseek, work, wine, user)
    env, status = p["env"], p["status"]
    argv = [os.fsencode(os.path.abspath(binary))] + p["args"]
    if wine:
        argv, env = wine.command(argv), wine.environment(env)
    out_path = os.path.join(work, "%s.%s.out" % (case["name"], user))
    if p["terminal"]:
        r = on_terminal(argv, env, work, out_path)
    else:
        r = subprocess.run(argv, env=env, cwd=work, input=p["input"], capture_output=True, timeout=600)
    with open(out_path, "wb") as f:
        f.write(r.stdout)
    text = seek.expected_text(case) if case["expected"].startswith("=") else \
        open(os.path.join(HERE, "expected", case["expected"]), encoding="utf-8").read()
    pattern = seek.expected_pattern(text, banners["check"], case["where"])
    problems = []
    if r.returncode != status:
        problems.append("exit status %d, expected %d" % (r.returncode, status))
    if r.stderr:
        problems.append("standard error: " + r.stderr.decode(errors="replace"))
    if not re.fullmatch(pattern, r.stdout, re.S):
        want = seek.expand_loops(text.rstrip("\n").split("\n"), case["where"])
        got = seek.readable(r.stdout, banners["check"])
        diff = list(difflib.unified_diff(want, got, "expected", "output", lineterm="", n=2))
        problems.append("output differs:\n" + "\n".join(diff[:80]))
    return problems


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


BANNERS = {}


def banners(path):
    """The banner lines of TWINSEEK and of TWINCHECK in this build."""
    seek_banner = seek.banner_bytes(path)
    lines = seek_banner.split(b"\r\n")
    lines[0] = lines[0].replace(b"TWINSEEK", b"TWINCHECK", 1).replace(
        b"(Ver. 1.0a) Sat 26-Oct-96", b"(Ver. 1.0a) Thu 24-Dec-2026")
    BANNERS.update({"seek": seek_banner, "check": b"\r\n".join(lines)})
    return BANNERS


def main():
    global WORK
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary")
    ap.add_argument("--twinseek")
    ap.add_argument("--work")
    ap.add_argument("--banner-file")
    ap.add_argument("--table", default=os.path.join(HERE, "cases.txt"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--wine", action="store_true", help="run the Windows BINARY under wine")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    sources, cases = read_table(a.table)
    if a.list:
        print("\n".join(c["name"] for c in cases))
        return 0
    if not (a.binary and a.twinseek and a.work and a.banner_file):
        ap.error("--binary, --twinseek, --work and --banner-file are needed to run cases")
    unknown = set(a.cases) - {c["name"] for c in cases}
    if unknown:
        print("no such case: " + " ".join(sorted(unknown)), file=sys.stderr)
        return 2
    WORK = a.work = os.path.abspath(a.work)
    os.makedirs(WORK, exist_ok=True)
    b = banners(a.banner_file)
    failed = 0
    wine = WineSession() if a.wine else None
    for case in cases:
        if a.cases and case["name"] not in a.cases:
            continue
        if wine and case["name"] in WINE_CANNOT:
            print("skip %s: %s" % (case["name"], WINE_CANNOT[case["name"]]))
            continue
        try:
            problems = run_case(case, sources, a.binary, os.path.abspath(a.twinseek), a.work, b, wine)
        except (CaseError, OSError) as e:
            problems = [str(e)]
        if problems:
            failed += 1
            print("FAIL %s (%s)\n  %s" % (case["name"], case["where"], "\n  ".join(problems)))
        else:
            print("ok   " + case["name"])
    if wine:
        wine.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
