#!/usr/bin/env python3
"""Runs the TWINSEEK cases of cases.txt against the real binary.

    run_cases.py --binary BIN --work DIR --banner-file FILE [CASE ...]
    run_cases.py --wine --binary EXE ...     the Windows build, under wine
    run_cases.py --list                      the names of the cases
    run_cases.py --folder DESCRIPTION OUT    lay a description out as a folder

Every case names its drives (FAT images made by tests/images/mkimage.py from
a description, or host folders laid out from one), its arguments and its
expected output. Images and folders are built once and cached in DIR by the
hash of what they are made from. See cases.txt for the notation.
"""
import argparse
import calendar
import difflib
import fcntl
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MKIMAGE = os.path.join(ROOT, "tests", "images", "mkimage.py")
EXPECTED_DIR = os.path.join(HERE, "expected")
sys.path.insert(0, os.path.join(ROOT, "tests", "common"))
from wine import WineSession, windows_path  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tests", "images"))
import mkimage  # noqa: E402

CLOSING = (rb" DATE: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [1-9][0-9]?-"
           rb"(January|February|March|April|May|June|July|August|September|October|November|December)"
           rb"-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]   ELAPSED: [0-9]{2}:[0-5][0-9]:[0-5][0-9]\.[0-9]{2}")


# Cases that no Windows program can meet under wine, for reasons outside it.
WINE_CANNOT = {
    "invalid-high": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "device-accented": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "device-byte-ff": "a Linux argument that is not UTF-8 reaches a Windows program as U+FFFD",
    "devices-65535": "a Windows command line holds at most 32767 characters",
    "folder-control": "wine lists a Linux name with a control character but opens no path through it",
}


class CaseError(Exception):
    pass


# ---------------------------------------------------------------- the table

def read_table(path):
    """Returns (sources, cases): sources by name, cases in table order."""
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
                if len(words) < 3:
                    raise CaseError(where + ": image/folder needs a name and a description")
                sources[words[1]] = {"kind": kind, "name": words[1], "description": words[2],
                                     "edits": parse_edits(words[3:], where), "where": where}
            elif kind == "case":
                fields = [x.strip() for x in line[len("case"):].split("|")]
                if len(fields) < 4:
                    raise CaseError(where + ": case NAME | DRIVES | ARGUMENTS | EXPECTED [| ENV]")
                cases.append({"name": fields[0], "drives": fields[1], "arguments": fields[2],
                              "expected": "|".join(fields[3:4]), "env": fields[4] if len(fields) > 4 else "",
                              "where": where})
            else:
                raise CaseError(where + ": unknown row " + kind)
    return sources, cases


def parse_edits(words, where):
    """patch NAME FIELD=VALUE... | truncate=BYTES | poke=OFFSET:HEXBYTES"""
    edits, i = [], 0
    while i < len(words):
        w = words[i]
        if w == "patch":
            if i + 1 >= len(words):
                raise CaseError(where + ": patch needs a name")
            name, fields, i = words[i + 1], {}, i + 2
            while i < len(words) and "=" in words[i] and words[i].split("=", 1)[0] not in ("truncate", "poke"):
                k, v = words[i].split("=", 1)
                fields[k] = v
                i += 1
            edits.append(("patch", name, fields))
            continue
        if w.startswith("truncate="):
            edits.append(("truncate", int(w.split("=", 1)[1], 0)))
        elif w.startswith("poke="):
            offset, data = w.split("=", 1)[1].split(":", 1)
            edits.append(("poke", int(offset, 0), bytes.fromhex(data)))
        else:
            raise CaseError(where + ": unknown edit " + w)
        i += 1
    return edits


# ------------------------------------------------------------ images, folders

def dos_stamp(text):
    """YYYY-MM-DDThh:mm:ss (or with a blank) to a packed DOS date and time."""
    m = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d):(\d\d)", text)
    if not m:
        raise CaseError("bad stamp " + text)
    y, mo, d, h, mi, s = map(int, m.groups())
    return ((y - 1980) << 9) | (mo << 5) | d, (h << 11) | (mi << 5) | (s // 2)


def short_name(name):
    """An eight-dot-three name as its 11 bytes in a directory entry."""
    base, _, ext = name.upper().partition(".")
    return (base.ljust(8) + ext.ljust(3)).encode("ascii")


def directory_entries(image, name):
    """Offsets of the 32-byte directory entries named name, anywhere in the image."""
    key = short_name(name)
    found, at = [], image.find(key)
    while at >= 0:
        if at % 32 == 0 and at >= 512:
            found.append(at)
        at = image.find(key, at + 1)
    return found


def cluster_of(data, name, where):
    """The first cluster of the one directory entry named name."""
    offsets = directory_entries(bytes(data), name)
    if len(offsets) != 1:
        raise CaseError("%s: %d directory entries named %s" % (where, len(offsets), name))
    at = offsets[0]
    return int.from_bytes(data[at + 26:at + 28], "little") | int.from_bytes(data[at + 20:at + 22], "little") << 16


def apply_edits(data, edits, where):
    data = bytearray(data)
    for edit in edits:
        if edit[0] == "truncate":
            del data[edit[1]:]
        elif edit[0] == "poke":
            data[edit[1]:edit[1] + len(edit[2])] = edit[2]
        else:
            _, name, fields = edit
            offsets = directory_entries(bytes(data), name)
            if len(offsets) != 1:
                raise CaseError("%s: %d directory entries named %s" % (where, len(offsets), name))
            at = offsets[0]
            for k, v in fields.items():
                if k == "size":
                    data[at + 28:at + 32] = int(v, 0).to_bytes(4, "little")
                elif k == "stamp":
                    date, tm = dos_stamp(v)
                    data[at + 22:at + 24] = tm.to_bytes(2, "little")
                    data[at + 24:at + 26] = date.to_bytes(2, "little")
                elif k == "date":
                    data[at + 24:at + 26] = int(v, 0).to_bytes(2, "little")
                elif k == "time":
                    data[at + 22:at + 24] = int(v, 0).to_bytes(2, "little")
                elif k == "attr":
                    data[at + 11] = int(v, 0)
                elif k == "cluster":
                    c = cluster_of(data, v, where) if not v[:1].isdigit() else int(v, 0)
                    data[at + 26:at + 28] = (c & 0xFFFF).to_bytes(2, "little")
                    data[at + 20:at + 22] = (c >> 16).to_bytes(2, "little")
                else:
                    raise CaseError("%s: unknown field %s" % (where, k))
    return bytes(data)


def description_path(name):
    for folder in (HERE, os.path.join(ROOT, "tests", "images")):
        p = os.path.join(folder, name)
        if os.path.isfile(p):
            return p
    raise CaseError("no description " + name)


def locked_build(work, key, build):
    """Builds the cached item key once, even with several runners at work:
    under a lock, into a partial file that takes the name only when whole,
    so no test reads an item another is writing."""
    target = os.path.join(work, key)
    if os.path.exists(target):
        return target
    os.makedirs(work, exist_ok=True)
    with open(target + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(target):
            partial = target + ".partial"
            if os.path.isdir(partial):
                shutil.rmtree(partial)
            elif os.path.exists(partial):
                os.remove(partial)
            build(partial)
            os.rename(partial, target)
            prune_older(work, key)
    return target


def prune_older(work, key):
    """Removes what was built from earlier versions of the same source. A key
    is SLOT-HASH.EXT, and only keys of the same slot are versions of each
    other: the image of a description is DESCRIPTION-HASH.img, the image a
    table's row edits from it DESCRIPTION@ROW-HASH.img, so neither prunes
    the other while tests use both."""
    m = re.fullmatch(r"(.*)-[0-9a-f]{16}(\.\w+)", key)
    if not m:
        return
    older = re.compile(re.escape(m.group(1)) + r"-[0-9a-f]{16}" + re.escape(m.group(2)))
    for name in os.listdir(work):
        if name not in (key, key + ".lock") and older.fullmatch(name[:-5] if name.endswith(".lock") else name):
            path = os.path.join(work, name)
            shutil.rmtree(path, ignore_errors=True) if os.path.isdir(path) else os.remove(path)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


def description_image(desc, work):
    """The FAT image of a description file, keyed by the description and by
    mkimage.py."""
    with open(desc, "rb") as f:
        text = f.read()
    with open(MKIMAGE, "rb") as f:
        script = f.read()
    key = "%s-%s.img" % (os.path.splitext(os.path.basename(desc))[0], digest(text + script))

    def make(out):
        r = subprocess.run([sys.executable, MKIMAGE, desc, out], capture_output=True)
        if r.returncode != 0:
            raise CaseError("mkimage %s failed:\n%s" % (desc, r.stderr.decode(errors="replace")))

    return locked_build(work, key, make)


def build_image(source, work):
    base = description_image(description_path(source["description"]), work)
    if not source["edits"]:
        return base
    stem = os.path.basename(base)[:-len("-0123456789abcdef.img")]
    edit_key = "%s@%s-%s.img" % (stem, source["name"],
                                 digest((os.path.basename(base) + repr(source["edits"])).encode()))

    def edit(out):
        with open(base, "rb") as f:
            data = apply_edits(f.read(), source["edits"], source["where"])
        with open(out, "wb") as f:
            f.write(data)

    return locked_build(work, edit_key, edit)


def folder_directives(path):
    """The description's directives, for laying it out as a host folder."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if not words or words[0] in ("format", "label"):
                continue
            kind, target, rest, opts, i = words[0], words[1], words[2:], {}, 0
            while i < len(rest):
                k, _, v = rest[i].partition("=")
                if k == "stamp" and i + 1 < len(rest) and re.fullmatch(r"\d\d:\d\d:\d\d", rest[i + 1]):
                    v += " " + rest[i + 1]
                    i += 1
                opts[k] = v
                i += 1
            # \xNN in a name is that byte: a folder's names may hold control
            # bytes, and bytes that are not UTF-8 (as the file system's
            # encoding takes a surrogate escape).
            target = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16) if int(m.group(1), 16) < 0x80
                                                                 else 0xDC00 + int(m.group(1), 16)), target)
            rows.append((kind, target.replace("\\", "/"), opts))
    return rows


def unix_time(stamp):
    m = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d):(\d\d)", stamp)
    return calendar.timegm(tuple(map(int, m.groups())))


def many_names(opts):
    pattern = opts.get("name", "F####.DAT")
    m = re.search(r"#+", pattern)
    for n in range(1, int(opts["count"]) + 1):
        yield pattern[:m.start()] + str(n).zfill(len(m.group(0))) + pattern[m.end():]


def lay_out_folder(desc, out):
    """Lays out a description as a host folder: names, sizes (sparse files,
    or the contents that fill and poke give),
    modification times and read-only as a mode without write bits; the other
    attributes and the label have no place there."""
    os.makedirs(out)
    stamps = []
    for kind, target, opts in folder_directives(desc):
        stamp = opts.get("stamp", "2000-01-01 00:00:00")
        p = os.path.join(out, target)
        if kind == "dir":
            os.makedirs(p, exist_ok=True)
            stamps.append((p, stamp))
        elif kind == "file":
            size = int(opts.get("size", "0"), 0)
            with open(p, "wb") as f:
                if "fill" in opts or "poke" in opts:
                    fill = int(opts.get("fill", "0"), 0) & 0xFF
                    f.write(mkimage.file_contents(size, fill, mkimage.parse_pokes(opts.get("poke", ""), size, desc)))
                else:
                    f.truncate(size)
            if "r" in opts.get("attr", "").lower():
                os.chmod(p, 0o444)
            stamps.append((p, stamp))
        elif kind == "many":
            size = opts.get("size", "0")
            step = 1 if size.endswith("+") else 0
            size = int(size.rstrip("+"))
            fill = int(opts.get("fill", "0"), 0) & 0xFF
            for n, name in enumerate(many_names(opts)):
                q = os.path.join(p, name)
                with open(q, "wb") as f:
                    if fill:
                        f.write(bytes([fill]) * (size + step * n))
                    else:
                        f.truncate(size + step * n)
                stamps.append((q, stamp))
        elif kind == "del":
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
    for p, stamp in reversed(stamps):
        if os.path.exists(p):
            t = unix_time(stamp)
            os.utime(p, (t, t))


def build_folder(source, work):
    """A description laid out as a folder, keyed by the description alone:
    rows of several tables may share it."""
    desc = description_path(source["description"])
    with open(desc, "rb") as f:
        key = "%s-%s.dir" % (os.path.splitext(os.path.basename(desc))[0], digest(f.read()))
    return locked_build(work, key, lambda out: lay_out_folder(desc, out))


# -------------------------------------------------------------- expectations

def expand_loops(lines, where):
    out, i = [], 0
    while i < len(lines):
        m = re.fullmatch(r"<FOR (\w+)=(\d+)\.\.(\d+)>", lines[i])
        if not m:
            out.append(lines[i])
            i += 1
            continue
        depth, j = 1, i + 1
        while j < len(lines) and depth:
            if lines[j].startswith("<FOR "):
                depth += 1
            elif lines[j] == "<END>":
                depth -= 1
            j += 1
        if depth:
            raise CaseError(where + ": <FOR> without <END>")
        body = lines[i + 1:j - 1]
        var, first, last = m.group(1), int(m.group(2)), int(m.group(3))
        for n in range(first, last + 1):
            values = {var: n}
            out.extend(expand_loops([re.sub(r"\{%s(:[^}]*)?\}" % var,
                                            lambda mm: format(values[var], (mm.group(1) or ":")[1:]), b)
                                     for b in body], where))
        i = j
    return out


def expected_pattern(text, banner, where):
    """The regular expression, over bytes, that the whole output must match."""
    lines = expand_loops(text.split("\n"), where)
    if lines and lines[-1] == "":
        lines.pop()
    parts = []
    for n, line in enumerate(lines):
        end = b"\r\n"
        if line.endswith("<EOF>"):
            if n != len(lines) - 1:
                raise CaseError(where + ": <EOF> before the last line")
            line, end = line[:-5], b""
        for piece in re.split(r"(<[A-Z]+(?::[0-9A-F]+)?>)", line):
            if piece == "<BEL>":
                parts.append(b"\x07")
            elif piece == "<BANNER>":
                parts.append(re.escape(banner))
            elif piece == "<CLOSING>":
                parts.append(CLOSING)
            elif piece == "<ANY>":
                parts.append(b"[^\r\n]*")
            elif re.fullmatch(r"<DOTS:\d+>", piece):
                parts.append(re.escape(b"." * int(piece[6:-1])))
            elif re.fullmatch(r"<X:[0-9A-F]{2}>", piece):
                parts.append(re.escape(bytes([int(piece[3:5], 16)])))
            elif re.fullmatch(r"<[A-Z]+(?::[0-9A-F]+)?>", piece):
                raise CaseError("%s: unknown mark %s" % (where, piece))
            else:
                parts.append(re.escape(piece.encode("cp437")))
        parts.append(re.escape(end))
    return b"".join(parts)


def readable(data, banner):
    """Output bytes in the notation of the expected files, for a diff."""
    if data.startswith(banner + b"\r\n"):
        data = b"<BANNER>" + data[len(banner):]
    text = data.decode("cp437").replace("\x07", "<BEL>")
    lines = text.split("\r\n")
    if lines[-1] == "":
        lines.pop()
    else:
        lines[-1] += "<EOF>"
    return [re.sub(CLOSING.decode(), "<CLOSING>", l) for l in lines]


def expected_text(case):
    exp = case["expected"]
    if exp.startswith("="):
        inline = re.sub(r"\\([\\n])", lambda m: "\n" if m.group(1) == "n" else "\\", exp[1:].strip())
        return inline + "\n"
    with open(os.path.join(EXPECTED_DIR, exp), encoding="utf-8") as f:
        return f.read()


# ------------------------------------------------------------------- running

def arguments(text):
    if text == "-":
        return []
    args = []
    for word in text.split():
        count = 1
        m = re.fullmatch(r"(.*)\^(\d+)", word)
        if m:
            word, count = m.group(1), int(m.group(2))
        raw = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda mm: bytes([int(mm.group(1), 16)]), word.encode())
        raw = re.sub(rb"\{(\d+)\*(.)\}", lambda mm: mm.group(2) * int(mm.group(1)), raw)
        args.extend([raw] * count)
    return args


def run_case(case, sources, binary, work, banner, wine=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DOS_DRIVES", "DOS_HEAP_BYTES")}
    env["TZ"] = "UTC"
    status = 0
    for word in case["env"].split():
        k, _, v = word.partition("=")
        if k == "status":
            status = int(v)
        else:
            env[k] = v
    cwd = work
    if case["drives"] != "-":
        mounts = []
        for word in case["drives"].split():
            letter, _, name = word.partition("=")
            if name not in sources:
                raise CaseError("%s: no image or folder %s" % (case["where"], name))
            src = sources[name]
            path = build_image(src, work) if src["kind"] == "image" else build_folder(src, work)
            mounts.append("%s=%s" % (letter, windows_path(path) if wine else path))
        env["DOS_DRIVES"] = ";".join(mounts)
    args = arguments(case["arguments"])
    argv = [os.fsencode(os.path.abspath(binary))] + args
    if wine:
        argv, env = wine.command(argv), wine.environment(env)
    r = subprocess.run(argv, env=env, cwd=cwd, capture_output=True, timeout=600)
    pattern = expected_pattern(expected_text(case), banner, case["where"])
    problems = []
    if r.returncode != status:
        problems.append("exit status %d, expected %d" % (r.returncode, status))
    if status == 0 and r.stderr:
        problems.append("standard error: " + r.stderr.decode(errors="replace"))
    if not re.fullmatch(pattern, r.stdout, re.S):
        want = expected_text(case).rstrip("\n").split("\n")
        want = expand_loops(want, case["where"])
        got = readable(r.stdout, banner)
        diff = list(difflib.unified_diff(want, got, "expected", "output", lineterm="", n=2))
        problems.append("output differs:\n" + "\n".join(diff[:80]))
        with open(os.path.join(work, case["name"] + ".out"), "wb") as f:
            f.write(r.stdout)
    return problems


def banner_bytes(path):
    """The three banner lines of this build, from its KEY=VALUE settings file."""
    with open(path, "rb") as f:
        s = dict(line.rstrip(b"\n").split(b"=", 1) for line in f if b"=" in line)
    line1 = b"TWINSEEK" + s[b"CREDIT_TEXT"] + b". " + s[b"AUTHOR_LETTERS"] + b", (Ver. 1.0a) Sat 26-Oct-96"
    line3 = b"Internet email address: " + s[b"CONTACT_EMAIL"] + b"  World Wide Web: " + s[b"CONTACT_WEB_ADDRESS"]
    return b"\r\n".join([line1, s[b"AFFILIATION_LINE"], line3])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary")
    ap.add_argument("--work")
    ap.add_argument("--banner-file")
    ap.add_argument("--table", default=os.path.join(HERE, "cases.txt"))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--wine", action="store_true", help="run the Windows BINARY under wine")
    ap.add_argument("--folder", nargs=2, metavar=("DESCRIPTION", "OUT"),
                    help="only lay out DESCRIPTION as a host folder OUT")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    if a.folder:
        lay_out_folder(a.folder[0], a.folder[1])
        return 0
    sources, cases = read_table(a.table)
    if a.list:
        print("\n".join(c["name"] for c in cases))
        return 0
    if not (a.binary and a.work and a.banner_file):
        ap.error("--binary, --work and --banner-file are needed to run cases")
    wanted = set(a.cases)
    unknown = wanted - {c["name"] for c in cases}
    if unknown:
        print("no such case: " + " ".join(sorted(unknown)), file=sys.stderr)
        return 2
    a.work = os.path.abspath(a.work)
    banner = banner_bytes(a.banner_file)
    failed = 0
    wine = WineSession() if a.wine else None
    for case in cases:
        if wanted and case["name"] not in wanted:
            continue
        if wine and case["name"] in WINE_CANNOT:
            print("skip %s: %s" % (case["name"], WINE_CANNOT[case["name"]]))
            continue
        try:
            problems = run_case(case, sources, a.binary, a.work, banner, wine)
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
