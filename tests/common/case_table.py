"""The case tables of TWINSEEK and TWINCHECK (tests/twinseek/cases.txt,
tests/twincheck/cases.txt; see them for the notation): their rows, the drives
the rows name, their expected outputs, and the loop that runs the rows.

A drive is a FAT image that tests/images/mkimage.py makes from a readable
description, perhaps edited as its row says, or a host folder laid out from
a description. Each is built once into the table's work folder and kept
there under a key SLOT-HASH.EXT: HASH is of what it is made from, and a
newer version of the same SLOT replaces the older.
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

import fat_layout
from wine import WineSession, windows_path

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TESTS = os.path.join(ROOT, "tests")
MKIMAGE = os.path.join(TESTS, "images", "mkimage.py")
sys.path.insert(0, os.path.join(TESTS, "images"))
import mkimage  # noqa: E402

CLOSING = (rb" DATE: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [1-9][0-9]?-"
           rb"(January|February|March|April|May|June|July|August|September|October|November|December)"
           rb"-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]   ELAPSED: [0-9]{2}:[0-5][0-9]:[0-5][0-9]\.[0-9]{2}")
# The closing line that a written report gets for <CLOSING>.
SAMPLE_CLOSING = b" DATE: Thu 24-December-2026 10:00:00   ELAPSED: 00:00:01.25"
# The version and date of each program's first banner line.
VERSIONS = {b"TWINSEEK": b"(Ver. 1.0a) Sat 26-Oct-96", b"TWINCHECK": b"(Ver. 1.0a) Thu 24-Dec-2026"}

# Each table: its file, the kinds of its rows that are cases with the fields
# of each (an ENV field may follow them), and the folders its descriptions
# are looked up in, in that order.
TABLES = {
    "twinseek": (os.path.join(TESTS, "twinseek", "cases.txt"),
                 {"case": ("name", "drives", "arguments", "expected")},
                 [os.path.join(TESTS, "twinseek"), os.path.join(TESTS, "images")]),
    "twincheck": (os.path.join(TESTS, "twincheck", "cases.txt"),
                  {"case": ("name", "drives", "report", "arguments", "expected"),
                   "remove": ("name", "drives", "seek arguments", "changed", "removed")},
                  [os.path.join(TESTS, "twincheck"), os.path.join(TESTS, "twinseek"), os.path.join(TESTS, "images")]),
}


class CaseError(Exception):
    pass


# ---------------------------------------------------------------- the table

class Table:
    """A case table as read, with the work folder its drives are built in."""

    def __init__(self, program, work, path=None):
        default, self.kinds, self.folders = TABLES[program]
        self.path = path or default
        self.work = os.path.abspath(work) if work else None
        self.expected_dir = os.path.join(os.path.dirname(self.path), "expected")
        self.sources, self.cases = read_table(self.path, self.kinds)
        self.by_name = {c["name"]: c for c in self.cases}

    def description_path(self, name):
        """A description of the table's folders; A+B is A with the directives
        of B after its own (B's format line left out): a drive changed after
        a report of it."""
        if "+" in name:
            first, second = name.split("+", 1)
            with open(self.description_path(first), encoding="utf-8") as f:
                text = f.read()
            with open(self.description_path(second), encoding="utf-8") as f:
                text += "".join(l for l in f if not l.startswith("format"))
            out = os.path.join(self.work, "descriptions", name.replace("/", "_"))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
                # Written whole before it takes the name: other cases read it at once.
                partial = "%s.%d" % (out, os.getpid())
                with open(partial, "w", encoding="utf-8") as f:
                    f.write(text)
                os.replace(partial, out)
            return out
        for folder in self.folders:
            p = os.path.join(folder, name)
            if os.path.isfile(p):
                return p
        raise CaseError("no description " + name)

    def drive(self, name, where):
        """The image or folder of the table's source name, built if need be."""
        if name not in self.sources:
            raise CaseError("%s: no image or folder %s" % (where, name))
        source = self.sources[name]
        desc = self.description_path(source["description"])
        if source["kind"] == "folder":
            return description_folder(desc, self.work)
        return edited_image(description_image(desc, self.work), source, self.work)

    def drive_setting(self, text, where, wine=None):
        """DOS_DRIVES for the drives field of a row (C=NAME ...), None for -."""
        if text.strip() == "-":
            return None
        mounts = []
        for word in text.split():
            letter, _, name = word.partition("=")
            # NAME/DIR: a directory of it as the drive (IMAGE:\DIR for an image)
            name, _, below = name.partition("/")
            path = self.drive(name, where)
            if below and self.sources[name]["kind"] == "folder":
                path = os.path.join(path, below)
            path = windows_path(path) if wine else path
            if below and self.sources[name]["kind"] != "folder":
                path += ":\\" + below.replace("/", "\\")
            mounts.append("%s=%s" % (letter, path))
        return ";".join(mounts)

    def expected_text(self, case):
        exp = case["expected"]
        if exp.startswith("="):
            inline = re.sub(r"\\([\\n])", lambda m: "\n" if m.group(1) == "n" else "\\", exp[1:].strip())
            return inline + "\n"
        with open(os.path.join(self.expected_dir, exp), encoding="utf-8") as f:
            return f.read()


def read_table(path, kinds):
    """Returns (sources, cases): sources by name, cases in table order, each
    with its kind and the fields that kinds gives for it."""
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
            elif kind in kinds:
                columns = kinds[kind]
                fields = [x.strip() for x in line[len(kind):].split("|")]
                if len(fields) < len(columns):
                    raise CaseError(where + ": %s %s [| ENV]" % (kind, " | ".join(c.upper() for c in columns)))
                case = dict(zip(columns, fields))
                case.update(kind=kind, env=fields[len(columns)] if len(fields) > len(columns) else "", where=where)
                cases.append(case)
            else:
                raise CaseError(where + ": unknown row " + kind)
    return sources, cases


EDITS = ("truncate", "poke", "loop", "last", "past")


def parse_edits(words, where):
    """patch NAME FIELD=VALUE... | truncate=BYTES | poke=OFFSET:HEXBYTES | loop=NAME | last=NAME | past=NAME"""
    edits, i = [], 0
    while i < len(words):
        w = words[i]
        if w == "patch":
            if i + 1 >= len(words):
                raise CaseError(where + ": patch needs a name")
            name, fields, i = words[i + 1], {}, i + 2
            while i < len(words) and "=" in words[i] and words[i].split("=", 1)[0] not in EDITS:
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
        elif w.split("=", 1)[0] in ("loop", "last", "past") and "=" in w:
            edits.append(tuple(w.split("=", 1)))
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


def entry_of(data, name, where):
    """The offset of the one directory entry named name, and its volume."""
    try:
        volume = fat_layout.Volume(data)
        offsets = volume.entries_named(name)
    except fat_layout.LayoutError as e:
        raise CaseError("%s: %s" % (where, e))
    if len(offsets) != 1:
        raise CaseError("%s: %d directory entries named %s" % (where, len(offsets), name))
    return offsets[0], volume


def cluster_of(data, name, where):
    """The first cluster of the one directory entry named name."""
    return fat_layout.entry_cluster(data, entry_of(data, name, where)[0])


def patch_entry(data, at, fields, where):
    for k, v in fields.items():
        if k == "size":
            fat_layout.store(data, at + fat_layout.ENTRY_SIZE, 4, int(v, 0))
        elif k == "stamp":
            date, tm = dos_stamp(v)
            fat_layout.store(data, at + fat_layout.ENTRY_TIME, 2, tm)
            fat_layout.store(data, at + fat_layout.ENTRY_DATE, 2, date)
        elif k == "date":
            fat_layout.store(data, at + fat_layout.ENTRY_DATE, 2, int(v, 0))
        elif k == "time":
            fat_layout.store(data, at + fat_layout.ENTRY_TIME, 2, int(v, 0))
        elif k == "attr":
            data[at + fat_layout.ENTRY_ATTRIBUTE] = int(v, 0)
        elif k == "name":
            # The eleven bytes as given, lower case kept: what no DOS writes.
            base, _, ext = v.partition(".")
            data[at:at + 11] = (base.ljust(8) + ext.ljust(3)).encode("ascii")
        elif k == "cluster":
            c = cluster_of(data, v, where) if not v[:1].isdigit() else int(v, 0)
            fat_layout.set_entry_cluster(data, at, c)
        else:
            raise CaseError("%s: unknown field %s" % (where, k))


def apply_edits(data, edits, where):
    data = bytearray(data)
    for edit in edits:
        if edit[0] == "truncate":
            del data[edit[1]:]
        elif edit[0] == "poke":
            data[edit[1]:edit[1] + len(edit[2])] = edit[2]
        elif edit[0] == "loop":
            # The file's first cluster made its own successor in the FAT.
            at, volume = entry_of(data, edit[1], where)
            cluster = fat_layout.entry_cluster(data, at)
            volume.set_next_cluster(data, cluster, cluster)
        elif edit[0] in ("last", "past"):
            move_to_edge(data, edit[1], edit[0] == "past", where)
        else:
            _, name, fields = edit
            patch_entry(data, entry_of(data, name, where)[0], fields, where)
    return bytes(data)


def move_to_edge(data, name, beyond, where):
    """The file's one cluster moved to the volume's last (beyond: the first
    number past it), which is zeros and ends its chain; the image holds that
    cluster's bytes, so only the range check can tell."""
    at, volume = entry_of(data, name, where)
    old = fat_layout.entry_cluster(data, at)
    new = volume.clusters + 2 if beyond else volume.clusters + 1
    volume.set_next_cluster(data, old, 0)
    volume.set_next_cluster(data, new, {12: 0xFFF, 16: 0xFFFF, 32: 0x0FFFFFFF}[volume.bits])
    fat_layout.store(data, at + fat_layout.ENTRY_CLUSTER_LOW, 2, new & 0xFFFF)
    start = volume.cluster_offset(new)
    if len(data) < start + volume.cluster:
        data += bytes(start + volume.cluster - len(data))
    data[start:start + volume.cluster] = bytes(volume.cluster)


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
    """Removes what was built from earlier versions of the same source. Only
    keys of the same slot are versions of each other: the image of a
    description is DESCRIPTION-HASH.img, the image a table's row edits from
    it DESCRIPTION@ROW-HASH.img, so neither prunes the other while tests use
    both."""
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


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def description_image(desc, work):
    """The FAT image of a description file, keyed by the description and by
    mkimage.py."""
    with open(desc, "rb") as f:
        text = f.read()
    with open(MKIMAGE, "rb") as f:
        script = f.read()

    def make(out):
        r = subprocess.run([sys.executable, MKIMAGE, desc, out], capture_output=True)
        if r.returncode != 0:
            raise CaseError("mkimage %s failed:\n%s" % (desc, r.stderr.decode(errors="replace")))

    return locked_build(work, "%s-%s.img" % (stem(desc), digest(text + script)), make)


def edited_image(base, source, work):
    """The image base with the edits of a table's source, if it has any."""
    if not source["edits"]:
        return base
    key = "%s@%s-%s.img" % (os.path.basename(base)[:-len("-0123456789abcdef.img")], source["name"],
                            digest((os.path.basename(base) + repr(source["edits"])).encode()))

    def edit(out):
        with open(base, "rb") as f:
            data = apply_edits(f.read(), source["edits"], source["where"])
        with open(out, "wb") as f:
            f.write(data)

    return locked_build(work, key, edit)


def description_folder(desc, work):
    """A description laid out as a folder, keyed by the description alone:
    rows of several tables may share it."""
    with open(desc, "rb") as f:
        key = "%s-%s.dir" % (stem(desc), digest(f.read()))
    return locked_build(work, key, lambda out: lay_out_folder(desc, out))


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
        elif kind == "link":
            # A folder's alone: a second name of the file to=PATH.
            os.link(os.path.join(out, opts["to"].replace("\\", "/")), p)
    for p, stamp in reversed(stamps):
        if os.path.exists(p):
            t = unix_time(stamp)
            os.utime(p, (t, t))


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


def notation_lines(text, where):
    """The lines of a text in the notation of the expected files, loops expanded."""
    lines = expand_loops(text.split("\n"), where)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def expected_pattern(text, banner, where):
    """The regular expression, over bytes, that the whole output must match."""
    lines = notation_lines(text, where)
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


def notation_bytes(lines, banner):
    """Lines in the notation of the expected files (<BANNER>, <CLOSING>,
    <BEL>, <DOTS:N>, <X:HH>, <EOF>) as the bytes they stand for, with the
    sample closing line for <CLOSING>."""
    out = b""
    for line in lines:
        end = b"\r\n"
        if line.endswith("<EOF>"):
            line, end = line[:-5], b""
        for piece in re.split(r"(<[A-Z]+(?::[0-9A-F]+)?>)", line):
            if piece == "<BANNER>":
                out += banner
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


def banner_bytes(path, program=b"TWINSEEK"):
    """The three banner lines of a program in this build, from the build's
    KEY=VALUE settings file."""
    with open(path, "rb") as f:
        s = dict(line.rstrip(b"\n").split(b"=", 1) for line in f if b"=" in line)
    line1 = program + s[b"CREDIT_TEXT"] + b". " + s[b"AUTHOR_LETTERS"] + b", " + VERSIONS[program]
    line3 = b"Internet email address: " + s[b"CONTACT_EMAIL"] + b"  World Wide Web: " + s[b"CONTACT_WEB_ADDRESS"]
    return b"\r\n".join([line1, s[b"AFFILIATION_LINE"], line3])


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


def environment(case, own=()):
    """The environment of a row's run, none of the drive settings of the
    caller's, and the exit status its ENV field expects (status=N); with own,
    the names of the table's own settings, also those of them the row gives,
    which are no environment variables."""
    env = {k: v for k, v in os.environ.items() if k not in ("DOS_DRIVES", "DOS_HEAP_BYTES")}
    env["TZ"] = "UTC"
    status, settings = 0, {}
    for word in case["env"].split():
        k, _, v = word.partition("=")
        if k == "status":
            status = int(v)
        elif k in own:
            settings[k] = v
        else:
            env[k] = v
    return env, status, settings


def judge(r, status, text, banner, where, errors_with_status=False):
    """What is wrong with a finished run against the row's expectations:
    its exit status, anything on standard error (allowed where the row
    expects another status than 0, if errors_with_status) and its output."""
    problems = []
    if r.returncode != status:
        problems.append("exit status %d, expected %d" % (r.returncode, status))
    if r.stderr and not (errors_with_status and status != 0):
        problems.append("standard error: " + r.stderr.decode(errors="replace"))
    if not re.fullmatch(expected_pattern(text, banner, where), r.stdout, re.S):
        want = expand_loops(text.rstrip("\n").split("\n"), where)
        got = readable(r.stdout, banner)
        diff = list(difflib.unified_diff(want, got, "expected", "output", lineterm="", n=2))
        problems.append("output differs:\n" + "\n".join(diff[:80]))
    return problems


def options(doc):
    """The command line every table runner takes."""
    ap = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary")
    ap.add_argument("--work")
    ap.add_argument("--banner-file")
    ap.add_argument("--table")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--wine", action="store_true", help="run the Windows BINARY under wine")
    ap.add_argument("cases", nargs="*")
    return ap


def run_rows(table, wanted, run_case, wine, wine_cannot):
    """Runs the rows named in wanted (all when none), in table order, each
    through run_case(case, wine) -> problems; prints a line a row and returns
    the exit status: 0, 1 when a row fails, 2 for a name not in the table."""
    unknown = set(wanted) - set(table.by_name)
    if unknown:
        print("no such case: " + " ".join(sorted(unknown)), file=sys.stderr)
        return 2
    failed = 0
    session = WineSession() if wine else None
    for case in table.cases:
        if wanted and case["name"] not in wanted:
            continue
        if session and case["name"] in wine_cannot:
            print("skip %s: %s" % (case["name"], wine_cannot[case["name"]]))
            continue
        try:
            problems = run_case(case, session)
        except (CaseError, OSError) as e:
            problems = [str(e)]
        if problems:
            failed += 1
            print("FAIL %s (%s)\n  %s" % (case["name"], case["where"], "\n  ".join(problems)))
        else:
            print("ok   " + case["name"])
    if session:
        session.close()
    return 1 if failed else 0
