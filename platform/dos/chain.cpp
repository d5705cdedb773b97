// A file's directory entry and cluster chain, read from the disk itself
// with INT 25h (absolute read, the packet form that any partition size
// takes). The search record tells where the entry lies: the directory's
// first cluster at 0Fh (0 for the root) and, at 0Dh, the entry's index in
// it, or the index after it, as FreeDOS and DOSBox keep it. An entry counts
// only where its name, attributes, stamp and size are those the search gave.
// Where DOS does not read the disk itself (a network or CD drive refuses;
// DOSBox's INT 25h answers without reading, so no boot sector shows) and on
// FAT32, which would need 7305h, nothing is known.
#include "common/fat_fields.h"
#include "platform/dos/dos.h"

static const uint16_t SectorBytes = 512;
static const uint16_t EntriesPerSector = SectorBytes / 32;

enum : uint8_t { VolumeUnread, VolumeKnown, VolumeUnknown };

struct Volume {
    uint8_t state;
    bool fat12;
    uint8_t perCluster;  // sectors
    uint16_t fatStart;   // sectors from the volume's start
    uint16_t rootEntries;
    uint32_t rootStart, dataStart;
    uint32_t clusterLimit;  // data clusters are 2 .. clusterLimit-1
};

static Volume Volumes[26];

// The sectors read last, each by drive and number, the least recently used
// given up first: a run's files lie in a few directories, and their FAT
// entries in a few sectors, which the next run mostly shares.
static const int CachedSectors = 8;
static uint8_t Cache[CachedSectors][SectorBytes];
static uint32_t CachedNumber[CachedSectors];
static uint8_t CachedDrive[CachedSectors];  // drive number + 1; 0 for none
static uint16_t CachedUse[CachedSectors];
static uint16_t Uses;

// The stack pointer across INT 25h, which returns with the flags left on the
// stack (DOSBox takes them off).
static uint16_t SavedStack;

static bool ReadSector(uint8_t drive, uint32_t sector, uint8_t* to) {
    uint8_t packet[10];
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    Store32(packet, sector);
    Store16(packet + 4, 1);
    Store16(packet + 6, Near(to));
    Store16(packet + 8, ds);
    uint32_t ax = drive, bx = Near(packet), cx = 0xFFFF, dx = 0;
    bool carry;
    asm volatile("pushl %%ebp\n"
                 "movw %%sp, %[saved]\n"
                 "int $0x25\n"
                 "movw %[saved], %%sp\n"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(carry), [saved] "=m"(SavedStack)
                 :
                 : "esi", "edi", "memory");
    return !carry;
}

static const uint8_t* Sector(uint8_t drive, uint32_t sector) {
    int slot = 0;
    for (int i = 0; i < CachedSectors; i++) {
        if (CachedDrive[i] == drive + 1 && CachedNumber[i] == sector) {
            CachedUse[i] = ++Uses;
            return Cache[i];
        }
        if (CachedUse[i] < CachedUse[slot]) slot = i;
    }
    // Filled first, so that a read that reports success but reads nothing
    // leaves no sector of before.
    for (uint16_t i = 0; i < SectorBytes; i++) Cache[slot][i] = 0;
    CachedDrive[slot] = 0;
    if (!ReadSector(drive, sector, Cache[slot])) return nullptr;
    CachedDrive[slot] = (uint8_t)(drive + 1);
    CachedNumber[slot] = sector;
    CachedUse[slot] = ++Uses;
    return Cache[slot];
}

// The layout of a FAT12 or FAT16 volume of 512-byte sectors, from its boot
// sector, checked as the host's image reader checks it.
static bool ReadLayout(uint8_t drive, Volume& v) {
    const uint8_t* b = Sector(drive, 0);
    if (b == nullptr || b[BS_55AA] != 0x55 || b[BS_55AA + 1] != 0xAA) return false;
    uint8_t perCluster = b[BPB_SecPerClus];
    uint32_t reserved = Load16(b + BPB_RsvdSecCnt), fats = b[BPB_NumFATs], roots = Load16(b + BPB_RootEntCnt);
    uint32_t total = Load16(b + BPB_TotSec16) != 0 ? Load16(b + BPB_TotSec16) : Load32(b + BPB_TotSec32);
    uint32_t fatSize = Load16(b + BPB_FATSz16);
    if (Load16(b + BPB_BytsPerSec) != SectorBytes || perCluster == 0 || (perCluster & (perCluster - 1)) != 0)
        return false;
    if (reserved == 0 || fats < 1 || fats > 2 || fatSize == 0 || roots == 0) return false;
    uint32_t rootStart = reserved + fats * fatSize;
    uint32_t dataStart = rootStart + (roots + EntriesPerSector - 1) / EntriesPerSector;
    if (dataStart >= total) return false;
    uint32_t clusters = (total - dataStart) / perCluster;
    if (clusters == 0 || clusters >= 65525) return false;
    v.fat12 = clusters < 4085;
    if (fatSize * SectorBytes < ((clusters + 2) * (v.fat12 ? 12 : 16) + 7) / 8) return false;
    v.perCluster = perCluster;
    v.fatStart = (uint16_t)reserved;
    v.rootEntries = (uint16_t)roots;
    v.rootStart = rootStart;
    v.dataStart = dataStart;
    v.clusterLimit = clusters + 2;
    return true;
}

static bool DataCluster(const Volume& v, uint32_t cluster) { return cluster >= 2 && cluster < v.clusterLimit; }

// The FAT entry of a data cluster; false when its sector cannot be read.
static bool NextCluster(uint8_t drive, const Volume& v, uint32_t cluster, uint32_t& next) {
    uint32_t at = v.fat12 ? cluster + cluster / 2 : cluster * 2;
    uint16_t entry = 0;
    for (int k = 0; k < 2; k++, at++) {
        const uint8_t* s = Sector(drive, v.fatStart + at / SectorBytes);
        if (s == nullptr) return false;
        entry = (uint16_t)(entry | s[at % SectorBytes] << (8 * k));
    }
    next = !v.fat12 ? entry : cluster & 1 ? entry >> 4 : entry & 0x0FFF;
    return true;
}

// Walks n links on from cluster c, or to the chain's end; false on a read
// that fails.
static bool Walk(uint8_t drive, const Volume& v, uint32_t& c, uint32_t n) {
    for (; n > 0 && DataCluster(v, c); n--)
        if (!NextCluster(drive, v, c, c)) return false;
    return true;
}

// Where the chain from first ends, as the host's image reader tells it:
// the last cluster before its end mark or a link out of the data clusters,
// or, for a chain that comes back on itself, the loop's lowest cluster; and
// how many clusters it holds before either. The loop is found by Brent's
// method, which keeps no record of the clusters passed.
static bool ChainEnd(uint8_t drive, const Volume& v, uint32_t first, uint32_t& end, uint32_t& held) {
    end = 0;
    held = 0;
    uint32_t saved = 0, power = 1, loop = 0, c = first;
    while (DataCluster(v, c)) {
        end = c;
        held++;
        if (++loop == power) {
            saved = c;
            power *= 2;
            loop = 0;
        }
        if (!NextCluster(drive, v, c, c)) return false;
        if (c == saved) break;
    }
    if (!DataCluster(v, c)) return true;
    // loop + 1 links lead from saved back to it. The clusters before the
    // loop: as many as it takes two walks that far apart to meet.
    loop++;
    uint32_t a = first, b = first;
    if (!Walk(drive, v, b, loop)) return false;
    for (held = loop; a != b; held++)
        if (!Walk(drive, v, a, 1) || !Walk(drive, v, b, 1)) return false;
    end = a;
    for (uint32_t k = 1; k < loop; k++) {
        if (!Walk(drive, v, a, 1)) return false;
        if (a < end) end = a;
    }
    return true;
}

// The directory entry at index of the directory whose first cluster is dir.
static const uint8_t* EntryAt(uint8_t drive, const Volume& v, uint32_t dir, uint16_t index) {
    uint32_t sector;
    if (dir == 0) {
        if (index >= v.rootEntries) return nullptr;
        sector = v.rootStart + index / EntriesPerSector;
    } else {
        uint16_t perCluster = (uint16_t)(v.perCluster * EntriesPerSector);
        if (!Walk(drive, v, dir, index / perCluster) || !DataCluster(v, dir)) return nullptr;
        sector = v.dataStart + (dir - 2) * v.perCluster + index % perCluster / EntriesPerSector;
    }
    const uint8_t* s = Sector(drive, sector);
    return s != nullptr ? s + index % EntriesPerSector * 32 : nullptr;
}

// The entry of the canonical name with the search's attribute, stamp and size.
static bool EntryFits(const uint8_t* e, const char* name, const SearchState& found) {
    if (e == nullptr || e[DIR_Attr] != found.attribute || Load32(e + DIR_WrtTime) != found.dateTime ||
        Load32(e + DIR_FileSize) != (uint32_t)found.size)
        return false;
    uint8_t fields[11];
    int i = 0, at = 0;
    for (; at < 8 && name[i] != 0 && name[i] != '.'; i++) fields[at++] = (uint8_t)name[i];
    while (at < 8) fields[at++] = ' ';
    if (name[i] == '.') i++;
    for (; at < 11 && name[i] != 0; i++) fields[at++] = (uint8_t)name[i];
    while (at < 11) fields[at++] = ' ';
    if (name[i] != 0) return false;
    for (i = 0; i < 11; i++)
        if (e[i] != fields[i]) return false;
    return true;
}

bool DiskTells(const char* canonical) {
    uint8_t drive = (uint8_t)(canonical[0] - 'A');
    if (drive >= 26 || canonical[1] != ':') return false;
    Volume& v = Volumes[drive];
    if (v.state == VolumeUnread) v.state = ReadLayout(drive, v) ? VolumeKnown : VolumeUnknown;
    return v.state == VolumeKnown;
}

bool DiskEntryOf(const char* canonical, const SearchState& found, DiskEntry& entry) {
    int name = 0;
    for (int i = 0; canonical[i] != 0; i++)
        if (canonical[i] == '\\') name = i + 1;
    if (name == 0 || !DiskTells(canonical)) return false;
    uint8_t drive = (uint8_t)(canonical[0] - 'A');
    Volume& v = Volumes[drive];
    uint16_t index = Load16(found.reserved + 13);
    entry.directory = Load16(found.reserved + 15);
    const uint8_t* e = nullptr;
    for (int k = index != 0; k >= 0 && e == nullptr; k--) {
        entry.index = (uint16_t)(index - k);
        e = EntryAt(drive, v, entry.directory, entry.index);
        if (!EntryFits(e, canonical + name, found)) e = nullptr;
    }
    if (e == nullptr) return false;
    uint32_t held;
    uint32_t clusterBytes = (uint32_t)v.perCluster * SectorBytes;
    uint32_t size = Load32(e + DIR_FileSize);
    if (!ChainEnd(drive, v, Load16(e + DIR_FstClusLO), entry.chainEnd, held)) return false;
    entry.whole = held >= size / clusterBytes + (size % clusterBytes != 0);
    return true;
}
