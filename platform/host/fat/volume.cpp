// Finding the FAT volume in an image, its layout from the boot sector, and
// the cluster chains of its directories. Every read is checked against the
// image, so a damaged volume, or an image cut short while it is read, ends a
// chain or a directory early, never reads outside what the file holds.
#include <string.h>

#include "platform/host/fat/fat.h"
#include "platform/host/os.h"

static const uint64_t PartitionSector = 512;

static bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

static uint32_t Log2(uint32_t n) {
    uint32_t s = 0;
    while ((1u << s) < n) s++;
    return s;
}

// The cache's copy of a block, read in unless it is held; held becomes the
// bytes of it that the file had.
static const uint8_t* CachedBlock(FatVolume& volume, uint64_t block, uint32_t& held) {
    FatCache& cache = volume.cache;
    uint32_t place = (uint32_t)(block % CacheBlocks);
    uint8_t* bytes = cache.bytes.data() + (size_t)place * CacheBlockBytes;
    if (cache.block[place] != block) {
        int64_t n = ReadHostFile(volume.file, bytes, CacheBlockBytes, block * CacheBlockBytes);
        if (n < 0) n = 0;
        cache.block[place] = block;
        cache.held[place] = (uint32_t)n;
    }
    held = cache.held[place];
    return bytes;
}

const uint8_t* FatRead(FatVolume& volume, uint64_t at, uint32_t count) {
    if (at > volume.imageSize || volume.imageSize - at < count) return nullptr;
    FatCache& cache = volume.cache;
    uint32_t within = (uint32_t)(at % CacheBlockBytes);
    if (within + count > CacheBlockBytes) {
        if (count > sizeof cache.straddle) return nullptr;
        int64_t n = ReadHostFile(volume.file, cache.straddle, count, at);
        return n == (int64_t)count ? cache.straddle : nullptr;
    }
    uint32_t held;
    const uint8_t* bytes = CachedBlock(volume, at / CacheBlockBytes, held);
    return within + count <= held ? bytes + within : nullptr;
}

bool FatReadStraight(FatVolume& volume, uint64_t at, uint32_t count, uint8_t* to) {
    if (at > volume.imageSize || volume.imageSize - at < count) return false;
    while (count > 0) {
        int64_t n = ReadHostFile(volume.file, to, count, at);
        if (n <= 0) return false;
        to += n;
        at += (uint64_t)n;
        count -= (uint32_t)n;
    }
    return true;
}

// A boot sector at `offset` whose BPB describes a volume: then the layout is
// set in `volume`.
static bool ReadBootSector(FatVolume& volume, uint64_t offset) {
    const uint8_t* b = FatRead(volume, offset, 512);
    if (b == nullptr) return false;
    if (b[BS_JmpBoot] != 0xEB && b[BS_JmpBoot] != 0xE9 && b[BS_JmpBoot] != 0xE8) return false;
    uint32_t sectorBytes = Load16(b + BPB_BytsPerSec);
    uint32_t perCluster = b[BPB_SecPerClus];
    uint32_t reserved = Load16(b + BPB_RsvdSecCnt);
    uint32_t fats = b[BPB_NumFATs];
    uint32_t rootEntries = Load16(b + BPB_RootEntCnt);
    uint32_t total = Load16(b + BPB_TotSec16) != 0 ? Load16(b + BPB_TotSec16) : Load32(b + BPB_TotSec32);
    uint32_t fatSize = Load16(b + BPB_FATSz16) != 0 ? Load16(b + BPB_FATSz16) : Load32(b + BPB_FATSz32);
    if (sectorBytes < 512 || sectorBytes > 4096 || !PowerOfTwo(sectorBytes)) return false;
    if (!PowerOfTwo(perCluster) || reserved == 0 || fats < 1 || fats > 2 || total == 0 || fatSize == 0)
        return false;
    uint64_t rootSectors = ((uint64_t)rootEntries * SZDIRE + sectorBytes - 1) / sectorBytes;
    uint64_t firstData = reserved + (uint64_t)fats * fatSize + rootSectors;
    if (firstData >= total) return false;
    uint64_t clusters = (total - firstData) / perCluster;
    if (clusters == 0) return false;
    int bits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    if (bits == 32 && clusters > 0x0FFFFFF5) return false;
    if ((bits == 32) != (rootEntries == 0)) return false;
    if ((uint64_t)fatSize * sectorBytes < ((clusters + 2) * bits + 7) / 8) return false;

    uint32_t activeFat = 0;
    if (bits == 32) {
        uint16_t flags = Load16(b + BPB_ExtFlags32);
        if (flags & 0x80) activeFat = flags & 0x0F;
        if (activeFat >= fats) return false;
    }
    volume.fatBits = bits;
    volume.clusterBytes = sectorBytes * perCluster;
    volume.entryShift = Log2(volume.clusterBytes / SZDIRE);
    volume.clusterLimit = (uint32_t)clusters + 2;
    volume.fatOffset = offset + (reserved + (uint64_t)activeFat * fatSize) * sectorBytes;
    volume.fatBytes = (uint64_t)fatSize * sectorBytes;
    volume.rootOffset = offset + (reserved + (uint64_t)fats * fatSize) * sectorBytes;
    volume.rootEntries = rootEntries;
    volume.rootCluster = bits == 32 ? Load32(b + BPB_RootClus32) : 0;
    volume.dataOffset = offset + firstData * sectorBytes;
    volume.volumeOffset = offset;
    // Clusters past the end of the image are out of range like any other;
    // of one cut short, the entries that are whole still count.
    if (volume.dataOffset < volume.imageSize) {
        uint64_t held = (volume.imageSize - volume.dataOffset + volume.clusterBytes - 1) / volume.clusterBytes + 2;
        if (held < volume.clusterLimit) volume.clusterLimit = (uint32_t)held;
    } else {
        volume.clusterLimit = 2;
    }
    return true;
}

static bool FatPartitionType(uint8_t type) {
    switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x1B: case 0x1C: case 0x1E:
        return true;
    }
    return false;
}

static bool HasSignature(FatVolume& volume, uint64_t offset) {
    const uint8_t* p = FatRead(volume, offset + BS_55AA, 2);
    return p != nullptr && p[0] == 0x55 && p[1] == 0xAA;
}

// The media byte and the end marks that open every FAT, at the start of a
// sector near the front: what is left of a volume whose boot sector is lost.
static bool FatNearFront(FatVolume& volume) {
    for (uint64_t sector = 1; sector <= 64; sector++) {
        const uint8_t* p = FatRead(volume, sector * 512, 3);
        if (p == nullptr) return false;
        if ((p[0] == 0xF0 || p[0] >= 0xF8) && p[1] == 0xFF && p[2] == 0xFF) return true;
    }
    return false;
}

// Where the volume lies: a boot sector at the start, else the first FAT
// partition of the table. A file with neither, nor any trace of a FAT
// volume, is no FAT image; one with a trace but no valid boot sector
// is a damaged volume that holds nothing.
static bool LocateVolume(FatVolume& volume) {
    if (ReadBootSector(volume, 0)) return true;
    const uint8_t* read = HasSignature(volume, 0) ? FatRead(volume, MBR_Table, 4 * SZ_PTE) : nullptr;
    if (read != nullptr) {
        uint8_t table[4 * SZ_PTE];
        memcpy(table, read, sizeof table);
        for (int i = 0; i < 4; i++) {
            const uint8_t* entry = table + i * SZ_PTE;
            uint32_t start = Load32(entry + PTE_StLba);
            if (!FatPartitionType(entry[PTE_System]) || start == 0) continue;
            volume.usable = ReadBootSector(volume, start * PartitionSector);
            return true;
        }
    }
    const uint8_t* b = FatRead(volume, 0, 1);
    bool traces = HasSignature(volume, 0) || (b != nullptr && (b[0] == 0xEB || b[0] == 0xE9)) ||
                  FatNearFront(volume);
    volume.usable = false;
    return traces;
}

// A directory's clusters one by one, so that an entry's index finds its cluster.
static std::vector<uint32_t> DirectoryClusters(FatVolume& volume, uint32_t first) {
    std::vector<FatRun> runs;
    FatChainRuns(volume, first, UINT32_MAX, runs);
    std::vector<uint32_t> clusters;
    for (const FatRun& run : runs)
        for (uint32_t i = 0; i < run.count; i++) clusters.push_back(run.first + i);
    return clusters;
}

FatVolume* OpenFatImage(const std::string& path, std::string& why) {
    intptr_t file;
    uint64_t size;
    if (!OpenHostFile(path, file, size, why)) return nullptr;
    FatVolume* volume = new FatVolume();
    volume->file = file;
    volume->imageSize = size;
    volume->cache.bytes.assign((size_t)CacheBlocks * CacheBlockBytes, 0);
    for (uint64_t& block : volume->cache.block) block = ~0ull;
    volume->usable = true;
    volume->identified = HostFileIdentity(file, volume->identity);
    if (volume->imageSize < 512 || !LocateVolume(*volume)) {
        delete volume;
        CloseHostFile(file);
        why = "not a FAT volume";
        return nullptr;
    }
    volume->directories.push_back(FatDirectory{volume->usable && volume->fatBits != 32, {}, false, {}, {}});
    if (volume->usable && volume->fatBits == 32) {
        volume->directories[0].clusters = DirectoryClusters(*volume, volume->rootCluster);
        volume->directoryOfCluster[volume->rootCluster] = 0;
    }
    return volume;
}

void CloseFatImage(FatVolume* volume) {
    CloseHostFile(volume->file);
    delete volume;
}

uint32_t FatDirectoryAt(FatVolume& volume, uint32_t cluster) {
    if (cluster == 0) return 0;
    auto known = volume.directoryOfCluster.find(cluster);
    if (known != volume.directoryOfCluster.end()) return known->second;
    uint32_t id = (uint32_t)volume.directories.size();
    volume.directories.push_back(FatDirectory{false, DirectoryClusters(volume, cluster), false, {}, {}});
    volume.directoryOfCluster[cluster] = id;
    return id;
}

bool FatEntryPlace(const FatVolume& volume, const FatDirectory& dir, uint32_t index, uint64_t& at) {
    if (dir.fixedRoot) {
        if (index >= volume.rootEntries) return false;
        at = volume.rootOffset + (uint64_t)index * SZDIRE;
    } else {
        uint32_t link = index >> volume.entryShift;
        if (link >= dir.clusters.size()) return false;
        uint32_t within = index & ((1u << volume.entryShift) - 1);
        at = volume.dataOffset + (uint64_t)(dir.clusters[link] - 2) * volume.clusterBytes + (uint64_t)within * SZDIRE;
    }
    return true;
}

const uint8_t* FatEntryAt(FatVolume& volume, const FatDirectory& dir, uint32_t index) {
    uint64_t at;
    if (!FatEntryPlace(volume, dir, index, at)) return nullptr;
    return FatRead(volume, at, SZDIRE);
}
