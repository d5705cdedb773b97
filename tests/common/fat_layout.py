"""The FAT layout as the tests read and patch it: the fields of the boot
sector, the partition table and a directory entry by named offsets, and a
volume's directories walked from its root, so an entry is found where the
file system has it, never where its name happens to stand in a file's bytes.
"""

# Boot sector (BIOS parameter block), from the volume's first byte.
BYTES_PER_SECTOR = 11     # 2 bytes
SECTORS_PER_CLUSTER = 13  # 1
RESERVED_SECTORS = 14     # 2
FAT_COUNT = 16            # 1
ROOT_ENTRIES = 17         # 2, 0 on FAT32
TOTAL_SECTORS16 = 19      # 2
SECTORS_PER_FAT16 = 22    # 2, 0 on FAT32
TOTAL_SECTORS32 = 32      # 4
SECTORS_PER_FAT32 = 36    # 4
ROOT_CLUSTER32 = 44       # 4
JUMPS = (0xEB, 0xE9)      # the first byte of a boot sector

# Partition table of a hard disk's first sector.
PARTITION_TABLE = 446
PARTITION_TYPE = 4          # 1, within an entry; 0 for none
PARTITION_FIRST_SECTOR = 8  # 4, within an entry
SECTOR_SIGNATURE = 510      # 55h AAh, of a boot sector and of a partition table
DISK_SECTOR = 512

# Directory entry.
ENTRY = 32
ENTRY_NAME = 0           # 11 bytes: eight and three, blank-padded
ENTRY_ATTRIBUTE = 11     # 1
ENTRY_CLUSTER_HIGH = 20  # 2, FAT32
ENTRY_TIME = 22          # 2
ENTRY_DATE = 24          # 2
ENTRY_CLUSTER_LOW = 26   # 2
ENTRY_SIZE = 28          # 4
ATTR_VOLUME, ATTR_DIRECTORY, ATTR_LONG_NAME = 0x08, 0x10, 0x0F
END_OF_DIRECTORY, DELETED = 0x00, 0xE5


class LayoutError(Exception):
    pass


def load(data, at, width):
    return int.from_bytes(data[at:at + width], "little")


def store(data, at, width, value):
    data[at:at + width] = value.to_bytes(width, "little")


def short_name(name):
    """An eight-dot-three name as its 11 bytes in a directory entry."""
    base, _, ext = name.upper().partition(".")
    return (base.ljust(8) + ext.ljust(3)).encode("ascii")


def entry_cluster(data, at):
    return load(data, at + ENTRY_CLUSTER_LOW, 2) | load(data, at + ENTRY_CLUSTER_HIGH, 2) << 16


def set_entry_cluster(data, at, cluster):
    store(data, at + ENTRY_CLUSTER_LOW, 2, cluster & 0xFFFF)
    store(data, at + ENTRY_CLUSTER_HIGH, 2, cluster >> 16)


def volume_start(data):
    """Where the volume of an image begins: 0 for a bare volume, else at the
    first partition of its table."""
    if data[0] in JUMPS:
        return 0
    return load(data, PARTITION_TABLE + PARTITION_FIRST_SECTOR, 4) * DISK_SECTOR


class Volume:
    """The geometry of the volume of an image: a bare volume, or the first
    partition of a hard disk."""

    def __init__(self, data):
        self.data = data
        self.start = volume_start(data)
        s = self.start
        self.sector = load(data, s + BYTES_PER_SECTOR, 2)
        self.cluster = load(data, s + SECTORS_PER_CLUSTER, 1) * self.sector
        if self.cluster == 0:
            raise LayoutError("no FAT volume: sectors or clusters of 0 bytes")
        self.reserved = load(data, s + RESERVED_SECTORS, 2)
        self.fats = load(data, s + FAT_COUNT, 1)
        self.fat_sectors = load(data, s + SECTORS_PER_FAT16, 2) or load(data, s + SECTORS_PER_FAT32, 4)
        self.root_entries = load(data, s + ROOT_ENTRIES, 2)
        total = load(data, s + TOTAL_SECTORS16, 2) or load(data, s + TOTAL_SECTORS32, 4)
        self.root_offset = s + (self.reserved + self.fats * self.fat_sectors) * self.sector
        self.data_offset = self.root_offset + self.root_entries * ENTRY
        self.clusters = (total * self.sector - (self.data_offset - s)) // self.cluster
        if load(data, s + SECTORS_PER_FAT16, 2) == 0:
            self.bits, self.root_cluster = 32, load(data, s + ROOT_CLUSTER32, 4)
        else:
            self.bits, self.root_cluster = (12 if self.clusters < 4085 else 16), None

    def fat_offset(self, copy):
        return self.start + (self.reserved + copy * self.fat_sectors) * self.sector

    def next_cluster(self, cluster):
        at = self.fat_offset(0)
        if self.bits == 12:
            word = load(self.data, at + cluster + cluster // 2, 2)
            return word >> 4 if cluster & 1 else word & 0xFFF
        if self.bits == 16:
            return load(self.data, at + 2 * cluster, 2)
        return load(self.data, at + 4 * cluster, 4) & 0x0FFFFFFF

    def set_next_cluster(self, data, cluster, value):
        """Sets the FAT entry of cluster to value in every copy of the FAT."""
        for copy in range(self.fats):
            at = self.fat_offset(copy)
            if self.bits == 12:
                at += cluster + cluster // 2
                word = load(data, at, 2)
                word = (word & 0x000F) | (value << 4) if cluster & 1 else (word & 0xF000) | value
                store(data, at, 2, word)
            elif self.bits == 16:
                store(data, at + 2 * cluster, 2, value)
            else:
                store(data, at + 4 * cluster, 4, value)

    def cluster_offset(self, cluster):
        return self.data_offset + (cluster - 2) * self.cluster

    def chain(self, first):
        """The clusters of a chain, to its end or to the first cluster out of
        range or met before."""
        seen = []
        c = first
        while 2 <= c < self.clusters + 2 and c not in seen and self.cluster_offset(c) < len(self.data):
            seen.append(c)
            c = self.next_cluster(c)
        return seen

    def cluster_slots(self, cluster):
        at = self.cluster_offset(cluster)
        return list(range(at, min(at + self.cluster, len(self.data) - ENTRY + 1), ENTRY))

    def directory_slots(self, cluster):
        """The entry offsets of a directory: the root's (cluster None) or the
        one whose chain starts at cluster."""
        if cluster is None and self.root_cluster is None:
            return list(range(self.root_offset, self.root_offset + self.root_entries * ENTRY, ENTRY))
        return [at for c in self.chain(self.root_cluster if cluster is None else cluster)
                for at in self.cluster_slots(c)]

    def entries(self):
        """The offset of every entry of every directory, root first, each
        subdirectory after its parent's entries; a directory met twice (a
        damaged image) is walked once."""
        found, queue, walked = [], [None], set()
        while queue:
            cluster = queue.pop(0)
            walked.add(cluster)
            for at in self.directory_slots(cluster):
                first, attribute = self.data[at], self.data[at + ENTRY_ATTRIBUTE]
                if first == END_OF_DIRECTORY:
                    break
                if first == DELETED or attribute & ATTR_LONG_NAME == ATTR_LONG_NAME or first == ord("."):
                    continue
                found.append(at)
                child = entry_cluster(self.data, at) if self.bits == 32 else load(self.data, at + ENTRY_CLUSTER_LOW, 2)
                if attribute & ATTR_DIRECTORY and child >= 2 and child not in walked and child not in queue:
                    queue.append(child)
        return found

    def entries_named(self, name):
        key = short_name(name)
        return [at for at in self.entries() if bytes(self.data[at + ENTRY_NAME:at + ENTRY_NAME + 11]) == key]
