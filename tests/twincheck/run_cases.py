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
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPORTS = os.path.join(HERE, "reports")
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402
import fat_layout  # noqa: E402
from on_pty import run_on_pty  # noqa: E402
from wine import silent_failure, windows_path  # noqa: E402

WINE_CANNOT = {
    "control-names": "wine lists a Linux name with a control character but opens no path through it",
    "control-dirs": "wine lists a Linux name with a control character but opens no path through it",
    "wild-names": "a Windows name holds no * or ?",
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
    env, status, own = case_table.environment(case, ("form", "input", "bound"))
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
    # <REPORTS> is the folder of the written reports, files to compare.
    reports = (windows_path(REPORTS) if wine else REPORTS).encode()
    args = [(windows_path(path) if wine else path).encode() if a == b"@" else a.replace(b"<REPORTS>", reports)
            for a in given]
    piped = report is not None and b"@" not in given
    return {"report": report, "args": args, "env": env, "input": report if piped else b"", "status": status,
            "terminal": own.get("input") == "terminal", "bound": int(own.get("bound", 600))}


def run_case(table, case, binary, twinseek, banners, wine=None, user=None):
    user = user or ("wine" if wine else "case")
    p = prepare(table, case, twinseek, banners, wine, user)
    env = p["env"]
    argv = [os.fsencode(os.path.abspath(binary))] + p["args"]
    if wine:
        argv, env = wine.command(argv), wine.environment(env)
    out_path = os.path.join(table.work, "%s.%s.out" % (case["name"], user))
    if p["terminal"]:
        r = on_terminal(argv, env, table.work, out_path)
    else:
        try:
            r = subprocess.run(argv, env=env, cwd=table.work, input=p["input"], capture_output=True,
                               timeout=p["bound"])
            if wine and silent_failure([binary], r):
                r = subprocess.run(argv, env=env, cwd=table.work, input=p["input"], capture_output=True,
                                   timeout=p["bound"])
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % p["bound"]]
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


# ------------------------------------------------------------ removal script

def dos_paths(text):
    """DOS paths of a remove row, as the shell splits them (quotes for blanks),
    \\xNN a byte: (drive letter, path below the root as bytes with '/')."""
    if text == "-":
        return []
    out = []
    words = shlex.shlex(text, posix=True)
    words.whitespace_split, words.escape = True, ""
    for word in words:
        raw = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), word)
        out.append((raw[0].upper(), raw[3:].replace("\\", "/").encode("latin-1")))
    return out


MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def volume_offset(image):
    with open(image, "rb") as f:
        return fat_layout.volume_start(f.read(fat_layout.DISK_SECTOR))


def drive_files(path):
    """Every file of a drive copy, path below its root (bytes, '/') -> bytes."""
    files = {}
    if os.path.isdir(path):
        top = os.fsencode(path)
        for folder, _, names in os.walk(top):
            for name in names:
                full = os.path.join(folder, name)
                with open(full, "rb") as f:
                    files[os.path.relpath(full, top)] = f.read()
        return files
    image = "%s@@%d" % (path, volume_offset(path))
    listing = subprocess.run(["mdir", "-/", "-b", "-a", "-i", image, "::"], env=MTOOLS_ENV, capture_output=True)
    for line in listing.stdout.split(b"\n"):
        line = line.rstrip(b"\r")
        if not line.startswith(b"::/") or line.endswith(b"/"):
            continue
        r = subprocess.run(["mtype", "-i", image, line.decode("latin-1")], env=MTOOLS_ENV, capture_output=True)
        files[line[3:]] = r.stdout if r.returncode == 0 else None
    return files


def change_file(path, inside):
    """A file of a drive copy rewritten with other bytes of its size."""
    if os.path.isdir(path):
        full = os.path.join(os.fsencode(path), inside)
        size = os.path.getsize(full)
        os.chmod(full, 0o644)
        with open(full, "r+b") as f:
            f.write(b"\xA5" * size)
        return
    image = "%s@@%d" % (path, volume_offset(path))
    old = subprocess.run(["mtype", "-i", image, "::/" + inside.decode("latin-1")], env=MTOOLS_ENV,
                         capture_output=True).stdout
    scratch = path + ".changed"
    with open(scratch, "wb") as f:
        f.write(b"\xA5" * len(old))
    subprocess.run(["mattrib", "-i", image, "-r", "-h", "-s", "::/" + inside.decode("latin-1")], env=MTOOLS_ENV,
                   capture_output=True)
    subprocess.run(["mcopy", "-o", "-i", image, scratch, "::/" + inside.decode("latin-1")], env=MTOOLS_ENV,
                   check=True, capture_output=True)
    os.remove(scratch)


def fsck_problems(image):
    offset = volume_offset(image)
    volume = image + ".volume"
    with open(image, "rb") as f:
        f.seek(offset)
        data = f.read()
    with open(volume, "wb") as f:
        f.write(data)
    r = subprocess.run(["fsck.fat", "-n", volume], capture_output=True, text=True)
    return [] if r.returncode == 0 else ["fsck.fat -n: " + (r.stdout + r.stderr).strip().replace("\n", " / ")[:400]]


def wine_reaches(drive, inside):
    """cmd.exe reaches no file inside an image; wine opens no Linux name that
    holds a control byte or bytes that are not UTF-8."""
    try:
        inside.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return os.path.isdir(drive) and not re.search(rb"[\x00-\x1f]", inside)


def run_removal(table, case, binary, twinseek, wine=None, user=None):
    """The script written on copies of the drives, a copy changed after it,
    the script run; then each drive holds every file it held but the ones
    removed, with its bytes (the changed one with its new bytes)."""
    user = user or ("wine" if wine else "case")
    work = table.work
    settings = dict(w.partition("=")[::2] for w in case["env"].split())
    status = settings.pop("status", "")
    status = int(status) if status else None
    changed, removed = dos_paths(case["changed"]), dos_paths(case["removed"])
    place = os.path.join(work, "remove-%s.%s" % (case["name"], user))
    shutil.rmtree(place, ignore_errors=True)
    os.makedirs(place)
    # SEEK -> CHECK: the report is made on SEEK's drives, as they were
    # before CHECK's changes.
    seek_drives, _, check_drives = case["drives"].partition("->")
    check_drives = check_drives or seek_drives
    drives, copies, bases = {}, {}, {}
    for word in check_drives.split():
        letter, _, name = word.partition("=")
        # NAME:\FOLDER: a folder of an image as the drive
        name, _, base = name.partition(":\\")
        bases[letter.upper()] = base.replace("\\", "/").encode() + b"/" if base else b""
        if name not in copies:
            # One copy of a source, however many letters name it.
            built = table.drive(name, case["where"])
            copy = os.path.join(place, letter.upper() + (".dir" if os.path.isdir(built) else ".img"))
            if os.path.isdir(built):
                shutil.copytree(os.fsencode(built), os.fsencode(copy), symlinks=True)
            else:
                shutil.copyfile(built, copy)
            copies[name] = copy
        drives[letter.upper()] = copies[name]
    env = {k: v for k, v in os.environ.items() if k not in ("DOS_DRIVES", "DOS_HEAP_BYTES")}
    env["TZ"] = "UTC"
    mount = {l: p + (":\\" + bases[l].decode()[:-1].replace("/", "\\") if bases[l] else "") for l, p in drives.items()}
    env["DOS_DRIVES"] = ";".join("%s=%s" % (l, p) for l, p in mount.items())
    before = {l: drive_files(p) for l, p in drives.items()}
    # An image that fsck.fat finds at fault already (cross-linked on
    # purpose) is not asked to be clean after.
    dirty = {p for p in drives.values() if not os.path.isdir(p) and fsck_problems(p)}
    seek_env = env
    if check_drives != seek_drives:
        seek_env = dict(env, DOS_DRIVES=";".join(
            "%s=%s" % (w.partition("=")[0], table.drive(w.partition("=")[2], case["where"])) for w in seek_drives.split()))
    r = subprocess.run([twinseek] + case_table.arguments(case["seek arguments"]), env=seek_env, cwd=place,
                       capture_output=True, timeout=600)
    report = os.path.join(place, "REPORT.LOG")
    with open(report, "wb") as f:
        f.write(r.stdout)
    script = os.path.join(place, "DELCOPY.CMD" if wine else "delcopy.sh")
    argv = [os.fsencode(os.path.abspath(binary)), (windows_path(report) if wine else report).encode(), b"/b"]
    env.update(settings)
    if wine:
        env["DOS_DRIVES"] = ";".join("%s=%s" % (l, windows_path(p)) for l, p in mount.items())
        argv, env = wine.command(argv), wine.environment(env)
    with open(script, "wb") as out:
        r = subprocess.run(argv, env=env, cwd=place, stdout=out, stderr=subprocess.PIPE, timeout=600)
    problems = []
    if r.returncode != 0 or r.stderr:
        problems.append("TWINCHECK /b: status %d %s" % (r.returncode, r.stderr.decode(errors="replace")))
    for letter, inside in changed:
        change_file(drives[letter], bases[letter] + inside)
    expected = {l: drive_files(p) for l, p in drives.items()}
    # A changed copy fails its check, unless the script cannot name it.
    want_status = 1 if any(not wine or wine_reaches(drives[l], p) for l, p in changed) else 0
    # A status of the table's is for a script that reaches its drives.
    if status is not None and not (wine and not any(os.path.isdir(p) for p in drives.values())):
        want_status = status
    removed = {(l, bases[l] + p) for l, p in removed}
    if wine:
        # wine's DEL takes no name of MAX_PATH or more, even in the \\?\
        # form: the copy stays, and the script says so and fails.
        long = {(l, p) for l, p in removed if len(windows_path(drives[l])) + 1 + len(p) >= 260}
        if long:
            want_status = 1
        removed = {(l, p) for l, p in removed if wine_reaches(drives[l], p)} - long
    if wine:
        run = wine.run(["cmd", "/c", windows_path(script)], env=env, cwd=place, capture_output=True, timeout=600)
    else:
        run = subprocess.run(["sh", script], env=env, cwd=place, capture_output=True, timeout=600)
    if run.returncode != want_status:
        problems.append("the script ended with status %d, not %d: %s" % (
            run.returncode, want_status, (run.stdout + run.stderr).decode(errors="replace")[:600]))
    # A source that two letters name is looked at once, by its first.
    first = {}
    for letter, path in drives.items():
        first.setdefault(path, letter)
    removed = {(first[drives[l]], p) for l, p in removed}
    for path, letter in first.items():
        after = drive_files(path)
        for inside, data in expected[letter].items():
            gone = (letter, inside) in removed
            if gone and inside in after:
                problems.append("%s:\\%s was not removed" % (letter, inside.decode("latin-1")))
            if not gone and after.get(inside) != data:
                problems.append("%s:\\%s %s" % (letter, inside.decode("latin-1"),
                                                 "was removed" if inside not in after else "was changed"))
        for inside in set(after) - set(expected[letter]):
            problems.append("%s:\\%s is new" % (letter, inside.decode("latin-1")))
        if not os.path.isdir(path) and path not in dirty:
            problems += fsck_problems(path)
    for letter, inside in removed:
        if inside not in before.get(letter, {}):
            problems.append("%s:\\%s is no file of the drive" % (letter, inside.decode("latin-1")))
    if problems:
        problems.append("script: " + script)
    return problems


def run_row(table, case, binary, twinseek, banners, wine=None, user=None):
    """A row's problems; user names its files apart from other runs of it."""
    if case["kind"] == "remove":
        return run_removal(table, case, binary, twinseek, wine, user)
    return run_case(table, case, binary, twinseek, banners, wine, user)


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
    return case_table.run_rows(table, a.cases, lambda case, wine: run_row(table, case, a.binary, twinseek, b, wine),
                               a.wine, WINE_CANNOT)


if __name__ == "__main__":
    sys.exit(main())
