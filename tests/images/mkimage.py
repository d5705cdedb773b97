#!/usr/bin/env python3
"""Builds a FAT disk image from a readable description.

    mkimage.py DESCRIPTION OUTPUT

The description has one directive per line; `#` begins a comment, words may
be quoted ("Long File Name.txt"). The first directive is `format`:

    format fat12|fat16|fat32 [size=KIB] [mbr]
        A bare volume, or with `mbr` a hard disk: a partition table whose one
        partition starts at sector 63, geometry 16 heads and 63 sectors per
        track; its size rounds up to whole cylinders (516096 bytes).
        Default sizes: fat12 1440 (a floppy; 8064 with mbr), fat16 16128,
        fat32 34272.
    label NAME
    dir PATH [attr=hsr] [stamp=YYYY-MM-DD hh:mm:ss]
    file PATH [size=N] [attr=rhsa] [stamp=...] [fill=BYTE | seed=N] [poke=OFFSET:HEX,...]
        seed=N: bytes of a pseudo-random run of seed N instead of one byte
        repeated, so that every cluster of the file differs from the others;
        poke writes the bytes HEX at OFFSET of the file's contents, after
        the fill; a negative OFFSET counts from the file's end (-1: the last
        byte).
    many DIR count=N [size=N | size=N+] [attr=...] [stamp=...] [fill=BYTE |
         seed=N] [name=PATTERN]
        N files named by PATTERN (default F####.DAT: the run of # becomes the
        number 1, 2, ... with leading zeros); size=N+ gives sizes N, N+1, ...;
        seed=N gives the files the runs of seeds N, N+1, ..., so that no two
        hold the same bytes
    del PATH
        Deletes an entry made earlier; the freed slot stays a deleted entry
        until a later entry of the same directory takes it.

Paths use / or \\ and are relative to the root; DIR `/` or `\\` is the root.
Entries are made in the order listed, so that is their order on disk. The
attribute byte of a file is exactly the letters given (none: 00h); a
directory has 10h and its letters. Stamps are exact to the even second; the
default stamp is 2000-01-01 00:00:00. A volume label given by `label` is the
root entry at that place of the listing.
"""

import calendar
import fnmatch
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

CYLINDER = 16 * 63 * 512
PARTITION_START = 63
DEFAULT_SIZE = {"fat12": 1440, "fat16": 16128, "fat32": 34272}
DEFAULT_MBR_SIZE = {"fat12": 8064, "fat16": 16128, "fat32": 34272}
FLOPPY_GEOMETRY = {360: "2/9", 720: "2/9", 1200: "2/15", 1440: "2/18", 2880: "2/36"}
DEFAULT_STAMP = (2000, 1, 1, 0, 0, 0)
BATCH = 1000


class DescriptionError(Exception):
    pass


def fail(where, message):
    raise DescriptionError("%s: %s" % (where, message))


def words_of(line, where):
    try:
        words = shlex.split(line, comments=True, posix=True)
    except ValueError as e:
        fail(where, str(e))
    # A stamp is written with a space between date and time.
    joined = []
    for word in words:
        if joined and re.match(r"^stamp=\d{4}-\d\d-\d\d$", joined[-1]) and re.match(r"^\d\d?:\d\d(:\d\d)?$", word):
            joined[-1] += " " + word
        else:
            joined.append(word)
    return joined


def options_of(words, allowed, where):
    options = {}
    for word in words:
        if "=" not in word:
            if word in allowed and allowed[word] is None:
                options[word] = True
                continue
            fail(where, "unexpected word %r" % word)
        key, value = word.split("=", 1)
        if key not in allowed or allowed[key] is None:
            fail(where, "unknown option %r" % key)
        if key in options:
            fail(where, "option %r given twice" % key)
        options[key] = value
    return options


def parse_stamp(text, where):
    m = re.match(r"^(\d{4})-(\d\d)-(\d\d)(?: (\d\d?):(\d\d)(?::(\d\d))?)?$", text)
    if not m:
        fail(where, "stamp %r is not YYYY-MM-DD hh:mm:ss" % text)
    year, month, day = int(m.group(1)), int(m.group(2)), int(m.group(3))
    hour, minute, second = (int(m.group(i) or 0) for i in (4, 5, 6))
    if not (1980 <= year <= 2107 and 1 <= month <= 12 and 1 <= day <= calendar.monthrange(year, month)[1]
            and hour < 24 and minute < 60 and second < 60):
        fail(where, "stamp %r cannot be held on a FAT volume" % text)
    if second % 2:
        fail(where, "stamp %r: a FAT stamp holds even seconds only" % text)
    return (year, month, day, hour, minute, second)


def parse_number(text, where, what):
    try:
        return int(text, 0)
    except ValueError:
        fail(where, "%s %r is not a number" % (what, text))


def parse_attr(text, letters, where):
    for c in text.lower():
        if c not in letters:
            fail(where, "attribute letter %r not one of %s" % (c, letters))
    return "".join(c for c in "rhsa" if c in text.lower())


def split_path(text):
    parts = [p for p in re.split(r"[/\\]", text) if p]
    return parts


def parse(path):
    """The directives of a description, as (where, kind, fields)."""
    directives = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        words = words_of(line, where)
        if not words:
            continue
        kind, rest = words[0], words[1:]
        if not directives and kind != "format":
            fail(where, "the first directive must be format")
        if kind == "format":
            if directives:
                fail(where, "format given twice")
            if not rest or rest[0] not in DEFAULT_SIZE:
                fail(where, "format needs fat12, fat16 or fat32")
            o = options_of(rest[1:], {"size": "", "mbr": None}, where)
            fields = {"fat": rest[0], "mbr": "mbr" in o}
            fields["size"] = parse_number(o["size"], where, "size") if "size" in o else None
        elif kind == "label":
            if not rest:
                fail(where, "label needs a name")
            fields = {"name": " ".join(rest)}
        elif kind in ("dir", "file", "del"):
            if not rest:
                fail(where, "%s needs a path" % kind)
            allowed = {"dir": {"attr": "", "stamp": ""},
                       "file": {"attr": "", "stamp": "", "size": "", "fill": "", "seed": "", "poke": ""},
                       "del": {}}[kind]
            o = options_of(rest[1:], allowed, where)
            parts = split_path(rest[0])
            if not parts:
                fail(where, "%s needs a path below the root" % kind)
            fields = {"parts": parts}
            fields["attr"] = parse_attr(o.get("attr", ""), "hsr" if kind == "dir" else "rhsa", where)
            fields["stamp"] = parse_stamp(o["stamp"], where) if "stamp" in o else DEFAULT_STAMP
            fields["size"] = parse_number(o.get("size", "0"), where, "size")
            if not 0 <= fields["size"] < 1 << 32:
                fail(where, "a file on a FAT volume holds 0 to 4294967295 bytes")
            fields["fill"] = parse_number(o.get("fill", "0"), where, "fill") & 0xFF
            if "seed" in o and "fill" in o:
                fail(where, "a file takes fill= or seed=, not both")
            fields["seed"] = parse_number(o["seed"], where, "seed") if "seed" in o else None
            fields["pokes"] = parse_pokes(o.get("poke", ""), fields["size"], where)
        elif kind == "many":
            if not rest:
                fail(where, "many needs a directory")
            o = options_of(rest[1:], {"count": "", "size": "", "attr": "", "stamp": "", "fill": "", "seed": "",
                                      "name": ""}, where)
            if "seed" in o and "fill" in o:
                fail(where, "many takes fill= or seed=, not both")
            if "count" not in o:
                fail(where, "many needs count=N")
            size = o.get("size", "0")
            step = 1 if size.endswith("+") else 0
            pattern = o.get("name", "F####.DAT")
            if "#" not in pattern:
                fail(where, "name pattern %r has no #" % pattern)
            if parse_number(size.rstrip("+"), where, "size") + step * parse_number(o["count"], where, "count") >= 1 << 32:
                fail(where, "a file on a FAT volume holds 0 to 4294967295 bytes")
            fields = {"parts": split_path(rest[0]),
                      "count": parse_number(o["count"], where, "count"),
                      "size": parse_number(size.rstrip("+"), where, "size"), "step": step,
                      "attr": parse_attr(o.get("attr", ""), "rhsa", where),
                      "stamp": parse_stamp(o["stamp"], where) if "stamp" in o else DEFAULT_STAMP,
                      "fill": parse_number(o.get("fill", "0"), where, "fill") & 0xFF,
                      "seed": parse_number(o["seed"], where, "seed") if "seed" in o else None,
                      "pattern": pattern}
        else:
            fail(where, "unknown directive %r" % kind)
        directives.append((where, kind, fields))
    if not directives:
        fail(path, "empty description")
    return directives


def parse_pokes(text, size, where):
    """OFFSET:HEX,... as (offset, bytes), each inside a file of size bytes."""
    pokes = []
    for item in filter(None, text.split(",")):
        offset, _, data = item.partition(":")
        offset = parse_number(offset, where, "poke offset")
        try:
            data = bytes.fromhex(data)
        except ValueError:
            fail(where, "poke %r: the bytes are not hex" % item)
        if offset < 0:
            offset += size
        if not data or offset < 0 or offset + len(data) > size:
            fail(where, "poke %r lies outside the file's %d bytes" % (item, size))
        pokes.append((offset, data))
    return pokes


def file_contents(size, fill, pokes, seed=None):
    """The bytes of a file: fill, or a pseudo-random run of the seed; then
    the pokes."""
    data = bytearray(random.Random(seed).randbytes(size)) if seed is not None else bytearray([fill]) * size
    for offset, poke in pokes:
        data[offset:offset + len(poke)] = poke
    return bytes(data)


def many_names(fields):
    pattern = fields["pattern"]
    m = re.search(r"#+", pattern)
    width = len(m.group(0))
    for i in range(1, fields["count"] + 1):
        yield pattern[:m.start()] + str(i).zfill(width) + pattern[m.end():]


def chs(lba):
    cylinder = lba // (16 * 63)
    if cylinder > 1023:
        return bytes([254, 0xFF, 0xFF])
    head = (lba // 63) % 16
    sector = lba % 63 + 1
    return bytes([head, sector | ((cylinder >> 2) & 0xC0), cylinder & 0xFF])


def partition_table(fat, total):
    count = total - PARTITION_START
    if fat == "fat12":
        kind = 0x01
    elif fat == "fat16":
        kind = 0x04 if total < 65536 else 0x06
    else:
        kind = 0x0B if total <= 1024 * 16 * 63 else 0x0C
    entry = bytes([0x80]) + chs(PARTITION_START) + bytes([kind]) + chs(total - 1)
    entry += PARTITION_START.to_bytes(4, "little") + count.to_bytes(4, "little")
    sector = bytearray(512)
    sector[446:462] = entry
    sector[510:512] = b"\x55\xaa"
    return bytes(sector)


class Image:
    def __init__(self, path, work):
        self.path = path
        self.work = work
        self.drive = path
        rc = os.path.join(work, "mtoolsrc")
        with open(rc, "w") as f:
            f.write("mtools_skip_check=1\n")
        self.env = dict(os.environ, MTOOLSRC=rc, MTOOLS_SKIP_CHECK="1", TZ="UTC", LC_ALL="C.UTF-8")
        self.counter = 0

    def run(self, where, tool, *args):
        command = [tool, "-i", self.drive] + list(args)
        r = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True)
        if r.returncode != 0:
            fail(where, "%s failed: %s" % (" ".join(command[:1] + command[3:6]),
                                            (r.stderr or r.stdout).decode(errors="replace").strip()))

    def format(self, where, fields):
        fat, mbr = fields["fat"], fields["mbr"]
        kib = fields["size"] or (DEFAULT_MBR_SIZE if mbr else DEFAULT_SIZE)[fat]
        size = kib * 1024
        command = ["mkfs.fat", "-F", fat[3:], "-i", "20240101"]
        if mbr:
            size = -(-size // CYLINDER) * CYLINDER
            total = size // 512
            with open(self.path, "wb") as f:
                f.truncate(size)
                f.write(partition_table(fat, total))
            command += ["--offset", str(PARTITION_START), "-h", str(PARTITION_START), "-g", "16/63",
                        "-M", "0xF8", "-D", "0x80"]
            blocks = (total - PARTITION_START) // 2
            self.drive = "%s@@%d" % (self.path, PARTITION_START * 512)
        else:
            with open(self.path, "wb") as f:
                f.truncate(size)
            if kib in FLOPPY_GEOMETRY and fat == "fat12":
                command += ["-g", FLOPPY_GEOMETRY[kib], "-M", "0xF0", "-D", "0x00"]
            blocks = kib
        if fat == "fat32":
            command += ["-s", "1"]
        command += [self.path, str(blocks)]
        r = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
        if r.returncode != 0:
            fail(where, "mkfs.fat failed: %s" % (r.stderr or r.stdout).decode(errors="replace").strip())

    def fresh_folder(self):
        self.counter += 1
        folder = os.path.join(self.work, "s%d" % self.counter)
        os.mkdir(folder)
        return folder

    def attributes(self, where, targets, attr, directory):
        if directory:
            if attr:
                self.run(where, "mattrib", *["+" + c for c in attr], *targets)
            return
        change = ["+" + c if c in attr else "-" + c for c in "rhsa"]
        for i in range(0, len(targets), BATCH):
            self.run(where, "mattrib", *change, *targets[i:i + BATCH])

    def add_dir(self, where, fields):
        parts = fields["parts"]
        host = os.path.join(self.fresh_folder(), parts[-1])
        os.mkdir(host)
        stamp = calendar.timegm(fields["stamp"])
        os.utime(host, (stamp, stamp))
        self.run(where, "mcopy", "-s", "-m", "-Q", host, target_dir(parts[:-1]))
        self.attributes(where, [target(parts)], fields["attr"], True)

    def add_files(self, where, parent, names, sizes, fields, wildcard=None, earlier=()):
        folder = self.fresh_folder()
        stamp = calendar.timegm(fields["stamp"])
        hosts = []
        for i, (name, size) in enumerate(zip(names, sizes)):
            host = os.path.join(folder, name)
            seed = None if fields.get("seed") is None else fields["seed"] + i
            with open(host, "wb") as f:
                if seed is not None or fields.get("pokes"):
                    f.write(file_contents(size, fields["fill"], fields.get("pokes", ()), seed))
                elif fields["fill"]:
                    f.write(bytes([fields["fill"]]) * size)
                else:
                    f.truncate(size)
            os.utime(host, (stamp, stamp))
            hosts.append(host)
        for i in range(0, len(hosts), BATCH):
            self.run(where, "mcopy", "-m", "-Q", *hosts[i:i + BATCH], target_dir(parent))
        # mattrib looks up each name it is given from the start of the
        # directory; one wildcard that meets these files alone is far faster.
        if wildcard and not any(fnmatch.fnmatch(n.upper(), wildcard.upper()) or not short_name(n)
                                for n in earlier):
            self.attributes(where, [target(parent + [wildcard])], fields["attr"], False)
        else:
            self.attributes(where, [target(parent + [n]) for n in names], fields["attr"], False)


def short_name(name):
    return re.match(r"^[A-Za-z0-9_$~!#%&'(){}^@`-]{1,8}(\.[A-Za-z0-9_$~!#%&'(){}^@`-]{1,3})?$", name) is not None


def target(parts):
    return "::/" + "/".join(parts)


def target_dir(parts):
    return target(parts) + ("/" if parts else "")


def build(description, output):
    directives = parse(description)
    work = tempfile.mkdtemp(prefix="mkimage-")
    try:
        image = Image(output, work)
        made = set()
        listed = {}
        for where, kind, fields in directives:
            if kind == "format":
                image.format(where, fields)
            elif kind == "label":
                image.run(where, "mlabel", "::" + fields["name"])
            elif kind == "del":
                image.run(where, "mdeltree" if is_dir(directives, fields["parts"]) else "mdel",
                          target(fields["parts"]))
                made.discard(tuple(p.lower() for p in fields["parts"]))
            else:
                parts = fields["parts"]
                if kind == "many" and parts and tuple(x.lower() for x in parts) not in made:
                    fail(where, "many: make the directory %s first with dir" % "/".join(parts))
                if kind == "many":
                    names = list(many_names(fields))
                    sizes = [fields["size"] + fields["step"] * i for i in range(len(names))]
                    paths = [parts + [n] for n in names]
                else:
                    names, sizes, paths = [parts[-1]], [fields["size"]], [parts]
                for p in paths:
                    key = tuple(x.lower() for x in p)
                    if key in made:
                        fail(where, "%s is made twice" % "/".join(p))
                    made.add(key)
                parent = tuple(x.lower() for x in paths[0][:-1])
                earlier = listed.setdefault(parent, [])
                if kind == "dir":
                    image.add_dir(where, fields)
                elif kind == "many":
                    image.add_files(where, paths[0][:-1], names, sizes, fields,
                                    re.sub(r"#", "?", fields["pattern"]), earlier)
                else:
                    image.add_files(where, paths[0][:-1], names, sizes, fields)
                earlier.extend(names)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def is_dir(directives, parts):
    key = [p.lower() for p in parts]
    return any(kind == "dir" and [p.lower() for p in f["parts"]] == key for _, kind, f in directives)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: mkimage.py DESCRIPTION OUTPUT\n")
        return 2
    try:
        build(sys.argv[1], sys.argv[2])
    except (DescriptionError, OSError) as e:
        sys.stderr.write("mkimage.py: %s\n" % e)
        try:
            os.remove(sys.argv[2])
        except OSError:
            pass
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
