#!/usr/bin/env python3
"""Damaged FAT images: each case patches a fresh image of wide.disk (its
layout and chains as mtools' minfo and mshowfat give them) and checks what
dirlist finds, and that the finder itself runs to its end.

    damaged_test.py --dirlist PATH --twinseek PATH --work DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import fat_layout as fat  # noqa: E402
import run_cases  # noqa: E402

DESCRIPTION = os.path.join(HERE, "wide.disk")
MTOOLS_ENV = run_cases.MTOOLS_ENV



def write_damaged(base, damaged, layout, patch):
    """Copies the image base to damaged, changes its bytes by patch(layout,
    data) and cuts it at the length patch returns (None: not cut); returns
    that length."""
    shutil.copyfile(base, damaged)
    with open(damaged, "r+b") as f:
        data = bytearray(f.read())
        cut = patch(layout, data)
        f.seek(0)
        f.write(data)
        if cut is not None:
            f.truncate(cut)
    return cut


class Layout:
    def __init__(self, image, offset):
        self.image, self.offset = image, offset
        drive = "%s@@%d" % (image, offset)
        text = subprocess.run(["minfo", "-i", drive, "::"], env=MTOOLS_ENV, capture_output=True, text=True).stdout

        def field(pattern):
            m = re.search(pattern, text)
            return int(m.group(1)) if m else 0

        self.sector = field(r"sector size: (\d+)")
        self.cluster = field(r"cluster size: (\d+)") * self.sector
        self.reserved = field(r"reserved \(boot\) sectors: (\d+)")
        self.fats = field(r"fats: (\d+)")
        self.fat_sectors = field(r"sectors per fat: (\d+)") or field(r"Big fatlen=(\d+)")
        self.root_slots = field(r"max available root directory slots: (\d+)")
        self.bits = int(re.search(r'disk type="FAT(\d\d)', text).group(1))
        self.root_offset = offset + (self.reserved + self.fats * self.fat_sectors) * self.sector
        self.data_offset = self.root_offset + self.root_slots * fat.ENTRY
        self.per_cluster = self.cluster // fat.ENTRY

    def chain(self, path):
        drive = "%s@@%d" % (self.image, self.offset)
        out = subprocess.run(["mshowfat", "-i", drive, path], env=MTOOLS_ENV, capture_output=True, text=True).stdout
        clusters = []
        for first, last in re.findall(r"<(\d+)(?:-(\d+))?>", out):
            clusters += range(int(first), int(last or first) + 1)
        return clusters

    def cluster_offset(self, c):
        return self.data_offset + (c - 2) * self.cluster

    def set_fat(self, data, cluster, value):
        for copy in range(self.fats):
            base = self.offset + (self.reserved + copy * self.fat_sectors) * self.sector
            if self.bits == 12:
                at = base + cluster + cluster // 2
                word = data[at] | data[at + 1] << 8
                word = (word & 0x000F) | (value << 4) if cluster & 1 else (word & 0xF000) | value
                data[at:at + 2] = bytes([word & 0xFF, word >> 8])
            elif self.bits == 16:
                data[base + 2 * cluster:base + 2 * cluster + 2] = value.to_bytes(2, "little")
            else:
                data[base + 4 * cluster:base + 4 * cluster + 4] = value.to_bytes(4, "little")

    def root_slots_offsets(self):
        if self.bits != 32:
            return [self.root_offset + fat.ENTRY * i for i in range(self.root_slots)]
        return [self.cluster_offset(c) + fat.ENTRY * i for c in self.chain("::/") for i in range(self.per_cluster)]

    def dir_slots(self, path):
        return [self.cluster_offset(c) + fat.ENTRY * i for c in self.chain(path) for i in range(self.per_cluster)]


def entry_at(data, slots, name):
    field = fat.short_name(name)
    for at in slots:
        if bytes(data[at + fat.ENTRY_NAME:at + fat.ENTRY_NAME + 11]) == field and \
                not data[at + fat.ENTRY_ATTRIBUTE] & fat.ATTR_VOLUME:
            return at
    raise AssertionError("no entry %s" % name)


def set_start(layout, data, at, cluster):
    fat.store(data, at + fat.ENTRY_CLUSTER_LOW, 2, cluster & 0xFFFF)
    if layout.bits == 32:
        fat.store(data, at + fat.ENTRY_CLUSTER_HIGH, 2, cluster >> 16)


def wide_names(image, offset):
    return [row[0] for row in run_cases.mtools_directories(image, offset)["C:\\WIDE\\"]]


def found(dirlist, image, pattern):
    out = run_cases.run_dirlist(dirlist, "C=" + image, ["find", pattern, "3F"])
    names = [line.split()[-1] for line in out[:-1]]
    code = int(out[-1].split()[1])
    return names, code


# Each case: formats, patch(layout, data) -> truncate length or None, and
# check(names of WIDE undamaged, layout, dirlist, image) -> error text or None.
def loop_back(l, d):
    c = l.chain("::/WIDE")
    l.set_fat(d, c[1], c[0])


def loop_self(l, d):
    c = l.chain("::/WIDE")
    l.set_fat(d, c[0], c[0])


def out_of_range(l, d):
    c = l.chain("::/WIDE")
    l.set_fat(d, c[0], 0xFF0 if l.bits == 12 else 0xFFF0 if l.bits == 16 else 0x0FFFFFF0)


def beyond_clusters(l, d):
    c = l.chain("::/WIDE")
    l.set_fat(d, c[0], (len(d) - l.data_offset) // l.cluster + 100)


def free_link(l, d):
    l.set_fat(d, l.chain("::/WIDE")[0], 0)


def start_out_of_range(l, d):
    set_start(l, d, entry_at(d, l.root_slots_offsets(), "WIDE"), 0xFFFF if l.bits != 32 else 0x0FFFFFF0)


def zero_boot(l, d):
    d[l.offset:l.offset + fat.DISK_SECTOR] = bytes(fat.DISK_SECTOR)


def bad_sector_size(l, d):
    fat.store(d, l.offset + fat.BYTES_PER_SECTOR, 2, 0x300)


def no_cluster_size(l, d):
    d[l.offset + fat.SECTORS_PER_CLUSTER] = 0


def bad_fat32_root(l, d):
    fat.store(d, l.offset + fat.ROOT_CLUSTER32, 4, 0x0FFFFFF0)


def partition_beyond(l, d):
    fat.store(d, fat.PARTITION_TABLE + fat.PARTITION_FIRST_SECTOR, 4, 0x7FFFFFFF)


def cut_in_wide(l, d):
    return l.cluster_offset(l.chain("::/WIDE")[1]) + 5 * fat.ENTRY + 10


def cut_in_root(l, d):
    return l.root_offset + 3 * fat.ENTRY + 5


def child_is_parent(l, d):
    child = entry_at(d, l.dir_slots("::/LOOPY"), "CHILD")
    set_start(l, d, child, l.chain("::/LOOPY")[0])


def child_is_root(l, d):
    set_start(l, d, entry_at(d, l.dir_slots("::/LOOPY"), "CHILD"), 0)


def expect_wide(count):
    def check(names, l, dirlist, image):
        got, code = found(dirlist, image, "C:\\WIDE\\*.*")
        want = names[:count(l)]
        if got != want or code == 0:
            return "C:\\WIDE\\*.* found %d entries (%s...%s), end %d; expected the first %d" % (
                len(got), got[:1], got[-1:], code, len(want))
    return check


def expect_nothing(pattern):
    def check(names, l, dirlist, image):
        got, code = found(dirlist, image, pattern)
        if got or code == 0:
            return "%s found %s, end %d; expected nothing" % (pattern, got, code)
    return check


def expect_root(want):
    def check(names, l, dirlist, image):
        got, code = found(dirlist, image, "C:\\*.*")
        if got != want or code == 0:
            return "C:\\*.* found %s, end %d; expected %s" % (got, code, want)
    return check


def expect_loop_cut(names, l, dirlist, image):
    out = run_cases.run_dirlist(dirlist, "C=" + image, ["walk", "C:\\"])
    paths = [line.split()[-1] for line in out]
    if paths.count("C:\\LOOPY\\L.DAT") != 1 or any(p.startswith("C:\\LOOPY\\CHILD\\") for p in paths):
        return "walk gave %s" % [p for p in paths if "LOOPY" in p]
    if len(paths) != 150 + 3:
        return "walk gave %d files, expected the 153 outside CHILD" % len(paths)


ALL = ["fat12", "fat16", "fat32"]
CASES = [
    ("chain looping back to its start", ALL, loop_back, expect_wide(lambda l: 2 * l.per_cluster)),
    ("chain looping on its first cluster", ALL, loop_self, expect_wide(lambda l: l.per_cluster)),
    ("link to a reserved cluster number", ALL, out_of_range, expect_wide(lambda l: l.per_cluster)),
    ("link past the last cluster", ALL, beyond_clusters, expect_wide(lambda l: l.per_cluster)),
    ("link to a free cluster", ALL, free_link, expect_wide(lambda l: l.per_cluster)),
    ("directory starting out of range", ALL, start_out_of_range, expect_nothing("C:\\WIDE\\*.*")),
    ("zeroed boot sector", ALL + ["fat16+mbr"], zero_boot, expect_nothing("C:\\*.*")),
    ("boot sector with 768-byte sectors", ALL, bad_sector_size, expect_nothing("C:\\*.*")),
    ("boot sector without a cluster size", ALL, no_cluster_size, expect_nothing("C:\\*.*")),
    ("FAT32 root cluster out of range", ["fat32"], bad_fat32_root, expect_nothing("C:\\*.*")),
    ("partition starting past the image", ["fat16+mbr"], partition_beyond, expect_nothing("C:\\*.*")),
    ("image cut inside a directory's second cluster", ALL, cut_in_wide, expect_wide(lambda l: l.per_cluster + 5)),
    ("image cut inside the fixed root", ["fat12", "fat16"], cut_in_root, expect_root(["WIDE", "WIDE", "LOOPY"])),
    ("subdirectory that is its own parent", ALL, child_is_parent, expect_loop_cut),
    ("subdirectory that is the root", ["fat12", "fat16"], child_is_root, expect_loop_cut),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    failures = checks = 0
    bases = {}
    for what, formats, patch, check in CASES:
        for fmt in formats:
            if fmt not in bases:
                image, offset = run_cases.build_image(DESCRIPTION, fmt, args.work)
                bases[fmt] = (image, offset, Layout(image, offset), wide_names(image, offset))
            base, offset, layout, names = bases[fmt]
            damaged = os.path.join(args.work, "damaged.img")
            write_damaged(base, damaged, layout, patch)
            checks += 1
            error = None
            try:
                error = check(names, layout, args.dirlist, damaged)
                r = subprocess.run([args.twinseek], env=dict(os.environ, DOS_DRIVES="C=" + damaged),
                                   capture_output=True, timeout=60)
                if error is None and (r.returncode != 0 or r.stderr):
                    error = "twinseek ended with %d: %s" % (r.returncode, r.stderr.decode(errors="replace"))
            except (run_cases.Failure, subprocess.TimeoutExpired) as e:
                error = str(e)
            if error:
                failures += 1
                print("FAIL %s (%s): %s" % (what, fmt, error))
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
