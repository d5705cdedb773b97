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
import shutil
import struct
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


def fat_layout(data):
    """Of a FAT16 image's volume: its offset, the bytes of a sector, the
    offsets of its FATs, where cluster 2 begins, the bytes of a cluster and
    the number of clusters."""
    volume = 0
    if data[0] not in (0xEB, 0xE9):  # a partition table: the first partition
        volume = int.from_bytes(data[446 + 8:446 + 12], "little") * 512
    sector = int.from_bytes(data[volume + 11:volume + 13], "little")
    per_cluster = data[volume + 13]
    reserved = int.from_bytes(data[volume + 14:volume + 16], "little")
    fats = data[volume + 16]
    root = int.from_bytes(data[volume + 17:volume + 19], "little") * 32 // sector
    total = int.from_bytes(data[volume + 19:volume + 21], "little") or \
        int.from_bytes(data[volume + 32:volume + 36], "little")
    per_fat = int.from_bytes(data[volume + 22:volume + 24], "little")
    first_data = reserved + fats * per_fat + root
    fat_offsets = [volume + (reserved + n * per_fat) * sector for n in range(fats)]
    return (volume, sector, fat_offsets, volume + first_data * sector, per_cluster * sector,
            (total - first_data) // per_cluster)


def fat_loop(data, name, where):
    """The first cluster of NAME made its own successor in the FAT (FAT16)."""
    data = bytearray(data)
    cluster = seek.cluster_of(data, name, where)
    for at in fat_layout(data)[2]:
        data[at + 2 * cluster:at + 2 * cluster + 2] = cluster.to_bytes(2, "little")
    return bytes(data)


def fat_edge(data, name, beyond, where):
    """NAME's one cluster moved to the volume's last (beyond: the first
    number past it), which is zeros and ends its chain (FAT16); the image
    holds that cluster's bytes, so only the range check can tell."""
    data = bytearray(data)
    _, _, fats, first, cluster_bytes, clusters = fat_layout(data)
    old = seek.cluster_of(data, name, where)
    new = clusters + 2 if beyond else clusters + 1
    for at in fats:
        data[at + 2 * old:at + 2 * old + 2] = b"\0\0"
        data[at + 2 * new:at + 2 * new + 2] = b"\xff\xff"
    at = seek.directory_entries(bytes(data), name)[0]
    data[at + 26:at + 28] = new.to_bytes(2, "little")
    start = first + (new - 2) * cluster_bytes
    if len(data) < start + cluster_bytes:
        data += bytes(start + cluster_bytes - len(data))
    data[start:start + cluster_bytes] = bytes(cluster_bytes)
    return bytes(data)


def build_source(source, work):
    if source["kind"] == "folder":
        return seek.build_folder(source, work)
    base = seek.build_image(source, work)
    if not source["loops"] and not source["edges"]:
        return base
    key = "%s-loop-%s.img" % (source["name"], os.path.basename(base)[:-4])

    def edit(out):
        with open(base, "rb") as f:
            data = f.read()
        for name in source["loops"]:
            data = fat_loop(data, name, source["where"])
        for name, beyond in source["edges"]:
            data = fat_edge(data, name, beyond, source["where"])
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
                ours = ("loop=", "last=", "past=")
                loops = [w[5:] for w in words[3:] if w.startswith("loop=")]
                edges = [(w[5:], w.startswith("past=")) for w in words[3:] if w.startswith(("last=", "past="))]
                edits = [w for w in words[3:] if not w.startswith(ours)]
                sources[words[1]] = {"kind": kind, "name": words[1], "description": words[2],
                                     "edits": seek.parse_edits(edits, where), "loops": loops, "edges": edges,
                                     "where": where}
            elif kind == "remove":
                fields = [x.strip() for x in line[len("remove"):].split("|")]
                if len(fields) not in (5, 6):
                    raise CaseError(where + ": remove NAME | DRIVES | SEEK ARGUMENTS | CHANGED | REMOVED [| SETTINGS]")
                settings = dict(w.partition("=")[::2] for w in (fields[5].split() if len(fields) > 5 else []))
                status = settings.pop("status", "")
                cases.append({"name": fields[0], "kind": "remove", "drives": fields[1], "seek": fields[2],
                              "changed": dos_paths(fields[3]), "removed": dos_paths(fields[4]),
                              "status": int(status) if status else None, "env": settings, "where": where})
            elif kind == "case":
                fields = [x.strip() for x in line[len("case"):].split("|")]
                if len(fields) < 5:
                    raise CaseError(where + ": case NAME | DRIVES | REPORT | ARGUMENTS | EXPECTED [| SETTINGS]")
                cases.append({"name": fields[0], "kind": "case", "drives": fields[1], "report": fields[2],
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
    status, form, terminal, bound = 0, None, False, 600
    for word in case["env"].split():
        k, _, v = word.partition("=")
        if k == "status":
            status = int(v)
        elif k == "form":
            form = v
        elif word == "input=terminal":
            terminal = True
        elif k == "bound":
            bound = int(v)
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
    # <REPORTS> is the folder of the written reports, files to compare.
    reports = (windows_path(REPORTS) if wine else REPORTS).encode()
    args = [(windows_path(path) if wine else path).encode() if a == b"@" else a.replace(b"<REPORTS>", reports)
            for a in seek.arguments(case["arguments"])]
    piped = report is not None and b"@" not in seek.arguments(case["arguments"])
    return {"report": report, "args": args, "env": env, "input": report if piped else b"", "status": status,
            "terminal": terminal, "bound": bound}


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
        try:
            r = subprocess.run(argv, env=env, cwd=work, input=p["input"], capture_output=True, timeout=p["bound"])
        except subprocess.TimeoutExpired:
            return ["no end within %d seconds" % p["bound"]]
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
    """Where the FAT volume starts: 0 for a bare volume, else the first
    partition of the table."""
    with open(image, "rb") as f:
        sector = f.read(512)
    if sector[0] in (0xEB, 0xE9):
        return 0
    return struct.unpack_from("<I", sector, 446 + 8)[0] * 512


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


def run_removal(case, sources, binary, twinseek, work, wine=None):
    """The script written on copies of the drives, a copy changed after it,
    the script run; then each drive holds every file it held but the ones
    removed, with its bytes (the changed one with its new bytes)."""
    user = "wine" if wine else "case"
    place = os.path.join(work, "remove-%s.%s" % (case["name"], user))
    shutil.rmtree(place, ignore_errors=True)
    os.makedirs(place)
    drives, copies, bases = {}, {}, {}
    for word in case["drives"].split():
        letter, _, name = word.partition("=")
        # NAME:\FOLDER: a folder of an image as the drive
        name, _, base = name.partition(":\\")
        bases[letter.upper()] = base.replace("\\", "/").encode() + b"/" if base else b""
        if name not in sources:
            raise CaseError("%s: no image or folder %s" % (case["where"], name))
        if name not in copies:
            # One copy of a source, however many letters name it.
            built = build_source(sources[name], work)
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
    r = subprocess.run([twinseek] + seek.arguments(case["seek"]), env=env, cwd=place, capture_output=True, timeout=600)
    report = os.path.join(place, "REPORT.LOG")
    with open(report, "wb") as f:
        f.write(r.stdout)
    script = os.path.join(place, "DELCOPY.CMD" if wine else "delcopy.sh")
    argv = [os.fsencode(os.path.abspath(binary)), (windows_path(report) if wine else report).encode(), b"/b"]
    env.update(case["env"])
    if wine:
        env["DOS_DRIVES"] = ";".join("%s=%s" % (l, windows_path(p)) for l, p in mount.items())
        argv, env = wine.command(argv), wine.environment(env)
    with open(script, "wb") as out:
        r = subprocess.run(argv, env=env, cwd=place, stdout=out, stderr=subprocess.PIPE, timeout=600)
    problems = []
    if r.returncode != 0 or r.stderr:
        problems.append("TWINCHECK /b: status %d %s" % (r.returncode, r.stderr.decode(errors="replace")))
    for letter, inside in case["changed"]:
        change_file(drives[letter], bases[letter] + inside)
    expected = {l: drive_files(p) for l, p in drives.items()}
    # A changed copy fails its check, unless the script cannot name it.
    want_status = 1 if any(not wine or wine_reaches(drives[l], p) for l, p in case["changed"]) else 0
    # A status of the table's is for a script that reaches its drives.
    if case["status"] is not None and not (wine and not any(os.path.isdir(p) for p in drives.values())):
        want_status = case["status"]
    removed = {(l, bases[l] + p) for l, p in case["removed"]}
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
        if not os.path.isdir(path):
            problems += fsck_problems(path)
    for letter, inside in removed:
        if inside not in before.get(letter, {}):
            problems.append("%s:\\%s is no file of the drive" % (letter, inside.decode("latin-1")))
    if problems:
        problems.append("script: " + script)
    return problems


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
            if case["kind"] == "remove":
                problems = run_removal(case, sources, a.binary, os.path.abspath(a.twinseek), a.work, wine)
            else:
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
