#!/usr/bin/env python3
"""The file service (platform/file.h) through readfile: the bytes of files
on FAT images of files.disk against the bytes mtools' mcopy gives, damaged
chains and images giving the unreadable status within a time bound, folder
drives by their real names, host files by name and standard input. With
--wine, the same tables through the Windows readfile.exe under wine.

    readfile_test.py --readfile PATH --work DIR [--wine] [--only TABLES]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import fat_layout as fat  # noqa: E402
import run_cases  # noqa: E402
from damaged_test import Layout, entry_at, set_start, write_damaged  # noqa: E402

DESCRIPTION = os.path.join(HERE, "files.disk")
MTOOLS_ENV = run_cases.MTOOLS_ENV
FORMATS = ["fat12", "fat16", "fat32", "fat16+mbr"]
# Whatever the damage, a read ends within this; a chain that loops must not hang.
BOUND = 20

# DOS path, block size, what it gives: "same" (the bytes mcopy gives of
# the file, or of the mtools path after "="), or the status.
READS = [
    ("C:\\EMPTY.TXT", 4096, "same"),
    ("C:\\ONE.DAT", 4096, "same"),
    ("C:\\ONE.DAT", 1, "same"),
    ("C:\\MANY.DAT", 4096, "same"),
    ("c:\\many.dat", 1000, "same"),
    ("C:\\A", 511, "same"),  # 2048 bytes: whole clusters, the chain's end mark right after
    ("C:\\C", 2048, "same"),
    ("C:\\FRAG.DAT", 4096, "same"),
    ("C:\\FRAG.DAT", 777, "same"),
    ("C:\\BIG.DAT", 65535, "same"),
    ("C:\\BIG.DAT", 4096, "same"),
    ("C:\\LOWER.TXT", 4096, "same"),
    ("C:\\ALONGF~1.TEX", 4096, "same"),
    ("C:\\SUB\\INNER.TXT", 4096, "same"),
    ("C:/sub/inner.txt", 4096, "same=::/SUB/INNER.TXT"),
    ("C:\\SUB\\D1\\D2\\D3\\D4\\D5\\DEEP.TXT", 4096, "same"),
    ("C:\\SUB\\D1\\..\\D1\\D2\\.\\D3\\D4\\D5\\DEEP.TXT", 4096, "same=::/SUB/D1/D2/D3/D4/D5/DEEP.TXT"),
    ("C:\\SUB\\LONGDI~1\\LONGIN~1.BIN", 65535, "same"),
    ("\\SUB\\INNER.TXT", 4096, "same=::/SUB/INNER.TXT"),
    ("INNER.TXT", 4096, "missing"),
    ("C:\\NONE.TXT", 4096, "missing"),
    ("C:\\NODIR\\ONE.DAT", 4096, "missing"),
    ("C:\\ONE.DAT\\ONE.DAT", 4096, "missing"),
    ("C:\\SUB\\D1\\D2\\NONE\\D4\\D5\\DEEP.TXT", 4096, "missing"),
    ("C:\\SUB\\", 4096, "missing"),
    ("C:\\", 4096, "missing"),
    ("C:\\*.DAT", 4096, "missing"),
    ("C:\\ONE.DA?", 4096, "missing"),
    ("C:\\FILES", 4096, "missing"),  # the volume label
    ("C:\\A%20long%20file%20name.text", 4096, "missing"),  # only the 8.3 alias names it
    ("D:\\ONE.DAT", 4096, "missing"),
    ("C:\\SUB", 4096, "unreadable"),
    ("C:\\SUB\\LONGDI~1", 4096, "unreadable"),
    ("C:\\SUB\\D1\\.", 4096, "unreadable"),
]


class Failure(Exception):
    pass


class Runner:
    """readfile, on Linux or under wine."""

    def __init__(self, program, wine=None):
        self.program, self.wine = os.path.abspath(program), wine

    def host_path(self, path):
        if self.wine is None:
            return path
        from wine import windows_path
        return windows_path(path)

    def command(self, args):
        return self.wine.command([self.program] + args) if self.wine else [self.program] + args

    def env(self, drives):
        env = {k: v for k, v in os.environ.items() if k != "DOS_DRIVES"}
        if drives is not None:
            env["DOS_DRIVES"] = drives
        return self.wine.environment(env) if self.wine else env

    def run(self, args, drives=None, stdin=subprocess.DEVNULL, data=None, cwd=None, prefix=()):
        """(bytes, status word, count) of one run, within the bound."""
        try:
            r = subprocess.run(list(prefix) + self.command(args), env=self.env(drives), input=data,
                               stdin=None if data is not None else stdin, capture_output=True, timeout=BOUND, cwd=cwd)
        except subprocess.TimeoutExpired:
            raise Failure("readfile %s did not end within %d s" % (" ".join(args), BOUND))
        words = r.stderr.decode(errors="replace").split()
        if len(words) != 2 or not words[1].isdigit():
            raise Failure("readfile %s ended with %d: %r" % (" ".join(args), r.returncode, r.stderr))
        if r.returncode != ["done", "missing", "nohandle", "unreadable"].index(words[0]):
            raise Failure("readfile %s: exit status %d for %s" % (" ".join(args), r.returncode, words[0]))
        if int(words[1]) != len(r.stdout):
            raise Failure("readfile %s: says %s bytes, wrote %d" % (" ".join(args), words[1], len(r.stdout)))
        return r.stdout, words[0]


def mtools_bytes(image, offset, path):
    r = subprocess.run(["mcopy", "-n", "-i", "%s@@%d" % (image, offset), path, "-"], env=MTOOLS_ENV,
                       capture_output=True)
    if r.returncode != 0:
        raise Failure("mcopy %s: %s" % (path, r.stderr.decode(errors="replace")))
    return r.stdout


def mtools_path(dos):
    return "::/" + dos[3:].replace("\\", "/")


class Checks:
    def __init__(self):
        self.count = self.failed = 0

    def check(self, label, fn):
        self.count += 1
        try:
            error = fn()
        except Failure as e:
            error = str(e)
        if error:
            self.failed += 1
            print("FAIL %s: %s" % (label, error))


def expect(runner, drives, args, want, reference):
    """None, or what differs: want is "same" (the reference bytes) or a status."""
    got, status = runner.run(args, drives)
    if want == "same":
        if status != "done":
            return "%s gave %s after %d bytes; expected done, %d bytes" % (args[0], status, len(got), len(reference))
        if got != reference:
            at = next((i for i, (a, b) in enumerate(zip(got, reference)) if a != b), min(len(got), len(reference)))
            return "%s: %d bytes, %d expected, differing from byte %d" % (args[0], len(got), len(reference), at)
        return None
    if status != want or got:
        return "%s gave %s and %d bytes; expected %s and no bytes" % (args[0], status, len(got), want)
    return None


def image_reads(runner, checks, images, formats):
    for fmt in formats:
        image, offset = images[fmt]
        drives = "C=" + runner.host_path(image)
        for path, block, want in READS:
            def one(path=path, block=block, want=want):
                reference = None
                if want.startswith("same"):
                    reference = mtools_bytes(image, offset, want[5:] or mtools_path(path))
                return expect(runner, drives, [path, str(block)], want[:4] if reference is not None else want,
                              reference)
            checks.check("%s (%s, blocks of %d)" % (path, fmt, block), one)
        # The fixture holds what the rows say it holds.
        layout = Layout(image, offset)
        if fmt in ("fat12", "fat16"):
            checks.check("FRAG.DAT is fragmented (%s)" % fmt,
                         lambda: None if runs_of(layout.chain("::/FRAG.DAT")) > 1 else "one run")
        checks.check("BIG.DAT is over 64 KiB (%s)" % fmt,
                     lambda: None if len(mtools_bytes(image, offset, "::/BIG.DAT")) > 65536 else "small")


def runs_of(chain):
    return 1 + sum(1 for a, b in zip(chain, chain[1:]) if b != a + 1)


# Damage: each case patches a fresh image and names what its files give.
def get_fat(l, d, cluster):
    base = l.offset + l.reserved * l.sector
    if l.bits == 12:
        at = base + cluster + cluster // 2
        word = d[at] | d[at + 1] << 8
        return word >> 4 if cluster & 1 else word & 0xFFF
    if l.bits == 16:
        return int.from_bytes(d[base + 2 * cluster:base + 2 * cluster + 2], "little")
    return int.from_bytes(d[base + 4 * cluster:base + 4 * cluster + 4], "little") & 0x0FFFFFFF


def mark(l, kind):
    """The FAT value of a kind of mark."""
    top = {12: 0xFFF, 16: 0xFFFF, 32: 0x0FFFFFFF}[l.bits]
    return {"end": top, "bad": top - 8, "reserved": top - 15}[kind]


def link(name, k, to):
    """The k-th cluster of a file linked to `to`(layout, chain)."""
    def patch(l, d):
        c = l.chain("::/" + name)
        l.set_fat(d, c[k], to(l, c))
    return patch


def set_size(name, grow):
    def patch(l, d):
        at = entry_at(d, l.root_slots_offsets(), name)
        fat.store(d, at + fat.ENTRY_SIZE, 4, fat.load(d, at + fat.ENTRY_SIZE, 4) + grow(l))
    return patch


def start_at(name, cluster):
    def patch(l, d):
        set_start(l, d, entry_at(d, l.root_slots_offsets(), name), cluster(l))
    return patch


def moved_cluster(name, k):
    """The k-th cluster of a file moved to the volume's last free cluster and
    the chain relinked: a sound chain, out of order."""
    def patch(l, d):
        c = l.chain("::/" + name)
        target = [n for n in range(2, l.clusters) if get_fat(l, d, n) == 0][-1]
        src, dst = l.cluster_offset(c[k]), l.cluster_offset(target)
        d[dst:dst + l.cluster] = d[src:src + l.cluster]
        d[src:src + l.cluster] = bytes(l.cluster)
        l.set_fat(d, target, get_fat(l, d, c[k]))
        l.set_fat(d, c[k - 1], target)
        l.set_fat(d, c[k], 0)
    return patch


def swapped_clusters(name, i, j):
    """Clusters i and j of a file trade places, bytes and links: a sound
    chain that runs backward."""
    def patch(l, d):
        c = l.chain("::/" + name)
        a, b = l.cluster_offset(c[i]), l.cluster_offset(c[j])
        d[a:a + l.cluster], d[b:b + l.cluster] = d[b:b + l.cluster], d[a:a + l.cluster]
        order = list(c)
        order[i], order[j] = c[j], c[i]
        for here, after in zip(order, order[1:]):
            l.set_fat(d, here, after)
        l.set_fat(d, order[-1], mark(l, "end"))
    return patch


def cut_in(name, k):
    """The image ends inside the k-th cluster of a file."""
    return lambda l, d: l.cluster_offset(l.chain("::/" + name)[k]) + 100


ALL = ["fat12", "fat16", "fat32"]
SAME_ONE = ("C:\\ONE.DAT", "same")
DAMAGED = [
    ("chain looping back to its start", ALL, link("MANY.DAT", 5, lambda l, c: c[0]),
     [("C:\\MANY.DAT", "unreadable"), SAME_ONE]),
    ("chain looping on its first cluster", ALL, link("MANY.DAT", 0, lambda l, c: c[0]),
     [("C:\\MANY.DAT", "unreadable"), SAME_ONE]),
    ("chain looping on its last cluster", ALL, link("BIG.DAT", -1, lambda l, c: c[-1]),
     [("C:\\BIG.DAT", "same")]),  # the size is covered before the loop: DOS reads it too
    ("link to a reserved cluster number", ALL, link("MANY.DAT", 1, lambda l, c: mark(l, "reserved")),
     [("C:\\MANY.DAT", "unreadable")]),
    ("link past the last cluster", ALL, link("MANY.DAT", 1, lambda l, c: l.clusters + 10),
     [("C:\\MANY.DAT", "unreadable")]),
    ("link to cluster 1", ALL, link("MANY.DAT", 1, lambda l, c: 1), [("C:\\MANY.DAT", "unreadable")]),
    ("link to a free cluster", ALL, link("FRAG.DAT", 3, lambda l, c: 0), [("C:\\FRAG.DAT", "unreadable")]),
    ("bad cluster mark in the chain", ALL, link("MANY.DAT", 2, lambda l, c: mark(l, "bad")),
     [("C:\\MANY.DAT", "unreadable")]),
    ("end mark before the size is covered", ALL, link("BIG.DAT", -2, lambda l, c: mark(l, "end")),
     [("C:\\BIG.DAT", "unreadable"), SAME_ONE]),
    ("size beyond the chain", ALL, set_size("MANY.DAT", lambda l: l.cluster), [("C:\\MANY.DAT", "unreadable")]),
    ("size short of the chain", ALL, set_size("MANY.DAT", lambda l: -l.cluster - 7),
     [("C:\\MANY.DAT", "same")]),  # as DOS: what lies past the size is not read
    ("cross-link into a shorter chain", ALL, link("MANY.DAT", 0, lambda l, c: l.chain("::/C")[0]),
     [("C:\\MANY.DAT", "unreadable"), ("C:\\C", "same")]),
    ("file starting at cluster 0 with bytes", ALL, start_at("MANY.DAT", lambda l: 0),
     [("C:\\MANY.DAT", "unreadable")]),
    ("file starting out of range", ALL, start_at("MANY.DAT", lambda l: l.clusters + 2),
     [("C:\\MANY.DAT", "unreadable")]),
    ("empty file with a stray start cluster", ALL, start_at("EMPTY.TXT", lambda l: 0x0FFF0 % l.clusters),
     [("C:\\EMPTY.TXT", "same")]),
    ("cluster moved to the volume's end", ALL, moved_cluster("MANY.DAT", 3), [("C:\\MANY.DAT", "same")]),
    ("clusters in a chain that runs backward", ALL, swapped_clusters("BIG.DAT", 2, 40), [("C:\\BIG.DAT", "same")]),
    ("image cut inside the file", ALL + ["fat16+mbr"], cut_in("BIG.DAT", 10),
     [("C:\\BIG.DAT", "unreadable"), SAME_ONE]),
]


def damaged_reads(runner, checks, images, work, formats):
    for what, case_formats, patch, rows in DAMAGED:
        for fmt in case_formats:
            if fmt not in formats:
                continue
            base, offset = images[fmt]
            layout = Layout(base, offset)
            layout.clusters = cluster_count(base, offset)
            damaged = os.path.join(work, "damaged-%s.img" % fmt.replace("+", "-"))
            cut = write_damaged(base, damaged, layout, patch)
            drives = "C=" + runner.host_path(damaged)
            for path, want in rows:
                def one(path=path, want=want):
                    # The bytes of the sound file, or of the file as mtools follows it.
                    source = damaged if want == "same" and cut is None else base
                    reference = mtools_bytes(source, offset, mtools_path(path)) if want == "same" else None
                    return expect(runner, drives, [path, "4096"], want, reference)
                checks.check("%s: %s (%s)" % (what, path, fmt), one)
    # An image cut while a file is read: the reading stops with unreadable.
    for fmt in formats:
        if fmt not in ALL:
            continue
        base, offset = images[fmt]
        damaged = os.path.join(work, "cut-%s.img" % fmt)
        shutil.copyfile(base, damaged)
        layout = Layout(base, offset)
        checks.check("image cut while BIG.DAT is read (%s)" % fmt,
                     lambda: cut_while_read(runner, damaged, offset, layout))


def cluster_count(image, offset):
    """The volume's clusters plus 2: the first number past the data clusters."""
    r = subprocess.run(["minfo", "-i", "%s@@%d" % (image, offset), "::"], env=MTOOLS_ENV, capture_output=True,
                       text=True)
    sizes = [int(n) for n in re.findall(r"(?:small|big) size: (\d+) sectors", r.stdout)]
    layout = Layout(image, offset)
    first = (layout.data_offset - offset) // layout.sector
    return (max(sizes) - first) // (layout.cluster // layout.sector) + 2


def cut_while_read(runner, image, offset, layout):
    reference = mtools_bytes(image, offset, "::/BIG.DAT")
    chain = layout.chain("::/BIG.DAT")
    p = subprocess.Popen(runner.command(["C:\\BIG.DAT", "4096", "hold"]),
                         env=runner.env("C=" + runner.host_path(image)),
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    timer = threading.Timer(BOUND, p.kill)
    timer.start()
    try:
        first = p.stdout.read(4096)
        with open(image, "r+b") as f:
            f.truncate(layout.cluster_offset(chain[len(chain) // 2]))
        rest, err = p.communicate(b"\n")
    finally:
        timer.cancel()
    got = first + rest
    words = err.decode(errors="replace").split()
    if words[:1] != ["unreadable"] or p.returncode != 3:
        return "ended with %d: %r" % (p.returncode, err)
    if len(got) >= len(reference) or got != reference[:len(got)] or len(got) < 4096:
        return "%d bytes before unreadable, not a true part of the %d" % (len(got), len(reference))
    return None


# Folder drives: real names, matched as the drive's searches match them.
FOLDER_FILES = [("Read Me.txt", 5000), ("lower.txt", 10), ("UPPER.TXT", 0), ("sub/Deep Name/inner.bin", 70000),
                ("sub/a.b.c.d", 33), ("dir/x", 1), ("dot.", 5), ("dot", 6), ("blank ", 7),
                ("nul", 8), ("aux.txt", 9)]
FOLDER_READS = [
    ("C:\\Read%20Me.txt", 4096, "same=Read Me.txt"),
    ("C:\\READ%20ME.TXT", 4096, "same=Read Me.txt"),
    ("C:\\LOWER.TXT", 4096, "same=lower.txt"),
    ("C:\\upper.txt", 4096, "same=UPPER.TXT"),
    ("C:\\sub\\Deep%20Name\\inner.bin", 65535, "same=sub/Deep Name/inner.bin"),
    ("C:/SUB/deep%20name/INNER.BIN", 1000, "same=sub/Deep Name/inner.bin"),
    ("C:\\sub\\..\\lower.txt", 4096, "same=lower.txt"),
    ("C:\\sub\\a.b.c.d", 4096, "same=sub/a.b.c.d"),
    # Names that a Windows path loses its closing dot or blank from.
    ("C:\\dot.", 4096, "same=dot."),
    ("C:\\dot", 4096, "same=dot"),
    ("C:\\blank%20", 4096, "same=blank "),
    ("C:\\NUL", 4096, "same=nul"),  # and the names of devices
    ("C:\\aux.txt", 4096, "same=aux.txt"),
    ("C:\\README~1.TXT", 4096, "missing"),
    ("C:\\none.txt", 4096, "missing"),
    ("C:\\none\\x", 4096, "missing"),
    ("C:\\lower.txt\\x", 4096, "missing"),
    ("C:\\link.txt", 4096, "missing"),  # a link is not listed, so not opened
    ("C:\\fifo", 4096, "missing"),
    ("C:\\..\\outside.txt", 4096, "missing"),
    ("C:\\sub", 4096, "unreadable"),
    ("C:\\sub\\Deep%20Name", 4096, "unreadable"),
]


def lay_out_folder(top):
    shutil.rmtree(top, ignore_errors=True)
    os.makedirs(top)
    contents = {}
    for i, (name, size) in enumerate(FOLDER_FILES):
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = bytes((i * 7 + n * 13 + n // 251) & 0xFF for n in range(size))
        with open(path, "wb") as f:
            f.write(data)
        contents[name] = data
    os.symlink("lower.txt", os.path.join(top, "link.txt"))
    os.mkfifo(os.path.join(top, "fifo"))
    with open(os.path.join(os.path.dirname(top), "outside.txt"), "wb") as f:
        f.write(b"outside")
    return contents


def folder_reads(runner, checks, work):
    top = os.path.join(work, "folder", "drive")
    contents = lay_out_folder(top)
    drives = "C=" + runner.host_path(top)
    for path, block, want in FOLDER_READS:
        if runner.wine and path in ("C:\\link.txt", "C:\\fifo"):
            continue  # wine shows a link as its target's file and cannot open a fifo
        def one(path=path, block=block, want=want):
            name = want[5:] if want.startswith("same") else None
            return expect(runner, drives, [path, str(block)], want[:4] if name else want,
                          contents[name] if name else None)
        checks.check("folder drive: %s" % path, one)
    # A file the user may not read, where the tests can take that right away.
    locked = os.path.join(top, "locked.txt")
    with open(locked, "wb") as f:
        f.write(b"locked")
    os.chmod(locked, 0)
    if os.geteuid() == 0 and runner.wine is None and shutil.which("setpriv"):
        # The other user runs a copy of the program, on a drive and from a
        # folder it can reach: the build may lie below a folder only its
        # owner may enter.
        reach = tempfile.mkdtemp(prefix="readfile-locked-")
        try:
            os.chmod(reach, 0o755)
            os.makedirs(os.path.join(reach, "drive"))
            shutil.copy(locked, os.path.join(reach, "drive"))
            os.chmod(os.path.join(reach, "drive", "locked.txt"), 0)
            other = Runner(shutil.copy(runner.program, reach))
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
            def locked_one():
                got, status = other.run(["C:\\locked.txt"], "C=" + os.path.join(reach, "drive"), cwd=reach,
                                        prefix=prefix)
                return None if status == "unreadable" and not got else "gave %s, %d bytes" % (status, len(got))
            checks.check("folder drive: a file the user may not read", locked_one)
        finally:
            shutil.rmtree(reach)
    elif os.geteuid() != 0 and runner.wine is None:
        checks.check("folder drive: a file the user may not read",
                     lambda: expect(runner, drives, ["C:\\locked.txt"], "unreadable", None))


def host_reads(runner, checks, work):
    """Files named as the shell names them, and standard input."""
    here = os.path.join(work, "host")
    shutil.rmtree(here, ignore_errors=True)
    os.makedirs(os.path.join(here, "in dir"))
    data = bytes((n * 31 + n // 256) & 0xFF for n in range(200000))
    with open(os.path.join(here, "in dir", "report.log"), "wb") as f:
        f.write(data)
    named = [(["-n", "in%20dir/report.log", "65535"], "same"),
             (["-n", runner.host_path(os.path.join(here, "in dir", "report.log")).replace(" ", "%20"), "4096"], "same"),
             (["-n", "in%20dir/none.log"], "missing"),
             (["-n", "none/report.log"], "missing"),
             (["-n", "in%20dir"], "unreadable")]
    if runner.wine is None:
        os.symlink("loop", os.path.join(here, "loop"))
        named += [(["-n", "in%20dir/report.log/x"], "missing"), (["-n", "loop"], "unreadable")]
    for args, want in named:
        def one(args=args, want=want):
            got, status = runner.run(args, cwd=here)
            if want == "same":
                return None if status == "done" and got == data else "gave %s, %d bytes" % (status, len(got))
            return None if status == want and not got else "gave %s, %d bytes" % (status, len(got))
        checks.check("host file %s" % args[1], one)

    def piped():
        got, status = runner.run(["-i", "65535"], data=data)
        return None if status == "done" and got == data else "gave %s, %d bytes" % (status, len(got))
    checks.check("standard input from a pipe", piped)

    def redirected():
        with open(os.path.join(here, "in dir", "report.log"), "rb") as f:
            got, status = runner.run(["-i", "4096"], stdin=f)
        return None if status == "done" and got == data else "gave %s, %d bytes" % (status, len(got))
    checks.check("standard input from a file", redirected)

    def trickle():
        """A writer that hands over a little at a time: every read but the
        last is whole all the same."""
        p = subprocess.Popen(runner.command(["-i", "4096"]), env=runner.env(None), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        timer = threading.Timer(BOUND, p.kill)
        timer.start()

        def write():
            for at in range(0, 21000, 3000):
                p.stdin.write(data[at:at + 3000])
                p.stdin.flush()
                time.sleep(0.05)
            p.stdin.close()
        writer = threading.Thread(target=write)
        writer.start()
        got, err = p.stdout.read(), p.stderr.read()
        p.wait()
        writer.join()
        timer.cancel()
        return None if got == data[:21000] and err.split()[:1] == [b"done"] else "gave %r, %d bytes" % (err, len(got))
    checks.check("standard input written a little at a time", trickle)


def handles(runner, checks, images):
    """Open until no handle is free: the status says so, and a handle
    closed opens again. Standard input holds one of the 64."""
    drives = "C=" + runner.host_path(images["fat16"][0])

    def one():
        r = subprocess.run(runner.command(["-m", "C:\\ONE.DAT"]), env=runner.env(drives), capture_output=True,
                           timeout=BOUND)
        return None if r.stdout.split() == [b"opened", b"63", b"nohandle", b"again", b"done"] else "gave %r" % r.stdout
    checks.check("open files up to the last handle", one)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readfile", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    images = {fmt: run_cases.build_image(DESCRIPTION, fmt, args.work) for fmt in FORMATS}
    checks = Checks()
    if args.wine:
        from wine import WineSession
        with WineSession() as wine:
            runner = Runner(args.readfile, wine)
            image_reads(runner, checks, images, ["fat16", "fat32"])
            damaged_reads(runner, checks, images, args.work, ["fat32"])
            folder_reads(runner, checks, args.work)
            host_reads(runner, checks, args.work)
            handles(runner, checks, images)
    else:
        runner = Runner(args.readfile)
        image_reads(runner, checks, images, FORMATS)
        damaged_reads(runner, checks, images, args.work, FORMATS)
        folder_reads(runner, checks, args.work)
        host_reads(runner, checks, args.work)
        handles(runner, checks, images)
    print("%d checks, %d failed" % (checks.count, checks.failed))
    return 1 if checks.failed or checks.count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
