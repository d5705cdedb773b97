// Finding the FAT volume in an image, its layout from the boot sector, and
// the cluster chains of its directories. Every read is checked against the
// image, so a damaged volume ends a chain or a directory early, never reads
// outside the mapping.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/fat.h"

static const uint64_t PartitionSector = 512;

static bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

static uint32_t Log2(uint32_t n) {
    uint32_t s = 0;
    while ((1u << s) < n) s++;
    return s;
}

// A boot sector at `offset` whose BPB describes a volume: then the layout is
// set in `volume`.
static bool ReadBootSector(FatVolume& volume, uint64_t offset) {
    if (offset > volume.imageSize || volume.imageSize - offset < 512) return false;
    const uint8_t* b = volume.image + offset;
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

static bool HasSignature(const FatVolume& volume, uint64_t offset) {
    return volume.imageSize >= offset + 512 && volume.image[offset + BS_55AA] == 0x55 &&
           volume.image[offset + BS_55AA + 1] == 0xAA;
}

// The media byte and the end marks that open every FAT, at the start of a
// sector near the front: what is left of a volume whose boot sector is lost.
static bool FatNearFront(const FatVolume& volume) {
    for (uint64_t sector = 1; sector <= 64; sector++) {
        uint64_t at = sector * 512;
        if (at + 3 > volume.imageSize) return false;
        const uint8_t* p = volume.image + at;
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
    if (HasSignature(volume, 0)) {
        const uint8_t* table = volume.image + MBR_Table;
        for (int i = 0; i < 4; i++) {
            const uint8_t* entry = table + i * SZ_PTE;
            uint32_t start = Load32(entry + PTE_StLba);
            if (!FatPartitionType(entry[PTE_System]) || start == 0) continue;
            volume.usable = ReadBootSector(volume, start * PartitionSector);
            return true;
        }
    }
    const uint8_t* b = volume.image;
    bool traces = HasSignature(volume, 0) || (volume.imageSize >= 512 && (b[0] == 0xEB || b[0] == 0xE9)) ||
                  FatNearFront(volume);
    volume.usable = false;
    return traces;
}

static bool DataCluster(const FatVolume& volume, uint32_t cluster) {
    return cluster >= 2 && cluster < volume.clusterLimit;
}

// The FAT entry of a cluster; 0 (never a data cluster) when it lies outside
// the FAT or the image.
static uint32_t NextCluster(const FatVolume& volume, uint32_t cluster) {
    uint64_t at = volume.fatBits == 12 ? cluster + cluster / 2 : (uint64_t)cluster * (volume.fatBits / 8);
    uint64_t width = volume.fatBits == 32 ? 4 : 2;
    if (at + width > volume.fatBytes || volume.fatOffset + at + width > volume.imageSize) return 0;
    const uint8_t* p = volume.image + volume.fatOffset + at;
    if (volume.fatBits == 12) return cluster & 1 ? Load16(p) >> 4 : Load16(p) & 0x0FFF;
    if (volume.fatBits == 16) return Load16(p);
    return Load32(p) & 0x0FFFFFFF;
}

// The chain ends at its end mark, or at the first link that leaves the data
// clusters or comes back to a cluster already in it.
static std::vector<uint32_t> FollowChain(FatVolume& volume, uint32_t first) {
    std::vector<uint32_t> chain;
    if (volume.seen.empty()) volume.seen.assign(volume.clusterLimit / 64 + 1, 0);
    for (uint32_t c = first; DataCluster(volume, c) && !(volume.seen[c / 64] >> (c % 64) & 1);
         c = NextCluster(volume, c)) {
        volume.seen[c / 64] |= 1ull << (c % 64);
        chain.push_back(c);
    }
    for (uint32_t c : chain) volume.seen[c / 64] &= ~(1ull << (c % 64));
    return chain;
}

FatVolume* FatVolumeOf(const uint8_t* image, uint64_t size) {
    FatVolume* volume = new FatVolume();
    volume->image = image;
    volume->imageSize = size;
    volume->usable = true;
    if (size < 512 || !LocateVolume(*volume)) {
        delete volume;
        return nullptr;
    }
    volume->directories.push_back(FatDirectory{volume->usable && volume->fatBits != 32, {}, false, {}});
    if (volume->usable && volume->fatBits == 32) {
        volume->directories[0].clusters = FollowChain(*volume, volume->rootCluster);
        volume->directoryOfCluster[volume->rootCluster] = 0;
    }
    return volume;
}

FatVolume* OpenFatImage(const std::string& path, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = strerror(errno);
        close(fd);
        return nullptr;
    }
    if (st.st_size < 512) {
        close(fd);
        why = "not a FAT volume";
        return nullptr;
    }
    void* map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    int error = errno;
    close(fd);
    if (map == MAP_FAILED) {
        why = strerror(error);
        return nullptr;
    }
    FatVolume* volume = FatVolumeOf((const uint8_t*)map, (uint64_t)st.st_size);
    if (volume == nullptr) {
        munmap(map, (size_t)st.st_size);
        why = "not a FAT volume";
    }
    return volume;
}

uint32_t FatDirectoryAt(FatVolume& volume, uint32_t cluster) {
    if (cluster == 0) return 0;
    auto known = volume.directoryOfCluster.find(cluster);
    if (known != volume.directoryOfCluster.end()) return known->second;
    uint32_t id = (uint32_t)volume.directories.size();
    volume.directories.push_back(FatDirectory{false, FollowChain(volume, cluster), false, {}});
    volume.directoryOfCluster[cluster] = id;
    return id;
}

const uint8_t* FatEntryAt(const FatVolume& volume, const FatDirectory& dir, uint32_t index) {
    uint64_t at;
    if (dir.fixedRoot) {
        if (index >= volume.rootEntries) return nullptr;
        at = volume.rootOffset + (uint64_t)index * SZDIRE;
    } else {
        uint32_t link = index >> volume.entryShift;
        if (link >= dir.clusters.size()) return nullptr;
        uint32_t within = index & ((1u << volume.entryShift) - 1);
        at = volume.dataOffset + (uint64_t)(dir.clusters[link] - 2) * volume.clusterBytes + (uint64_t)within * SZDIRE;
    }
    if (at + SZDIRE > volume.imageSize) return nullptr;
    return volume.image + at;
}
