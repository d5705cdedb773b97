// A FAT12, FAT16 or FAT32 volume in an image file, read through a small
// cache of its blocks: the volume or the first FAT partition of a disk. The
// image is never written; a read past its end, even an end that moved while
// it was mounted, ends what was being read as damage does.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/bytes.h"
#include "platform/file.h"
#include "platform/host/fat/chain.h"
#include "platform/host/drives.h"
#include "platform/host/name_index.h"
#include "common/fat_fields.h"

// Partition table of a disk's first sector.
enum { MBR_Table = 446, SZ_PTE = 16, PTE_System = 4, PTE_StLba = 8 };

enum : uint8_t { EntryFree = 0x00, EntryDeleted = 0xE5, EntryKanjiE5 = 0x05, AttrLongName = 0x0F };

// A live entry of a directory, as a search returns it.
struct FatListed {
    uint8_t attribute;
    uint8_t nameLength;
    char name[12];       // NOTES.TXT
    uint8_t fields[11];  // NOTES   TXT, in upper case, for matching
    uint32_t dateTime;
    uint32_t size;
    uint32_t cluster;
    uint32_t directory;  // for a directory, its number once a path has led into it; else ~0
    uint64_t place;      // where the entry lies in the image: what tells it from its namesakes
};

// One directory: the fixed root of FAT12 and FAT16, or a cluster chain,
// followed once; its entries read at its first search. A directory is kept
// once per first cluster, however many entries lead to it.
struct FatDirectory {
    bool fixedRoot;
    std::vector<uint32_t> clusters;
    bool read;
    std::vector<FatListed> listed;
    NameIndex byName;  // the listed entries but the label, by name; made at the first look-up
};

// The blocks of an image file last read, one place per block number modulo
// the count, so it never holds more than CacheBlocks * CacheBlockBytes.
enum { CacheBlockBytes = 4096, CacheBlocks = 64 };
struct FatCache {
    std::vector<uint8_t> bytes;   // CacheBlocks blocks
    uint64_t block[CacheBlocks];  // the block number held, or ~0
    uint32_t held[CacheBlocks];   // bytes of it that the file had
    uint8_t straddle[SZDIRE * 16];  // a read across two blocks
};

// The directories of the path resolved last: the next search of a walk is
// mostly below or beside it, so only the parts after the shared front are
// looked up again. Bounded by the parts of one path, whatever the tree.
struct FatTrail {
    std::vector<std::array<uint8_t, 11>> parts;  // the names as resolved, in entry form
    std::vector<std::vector<uint32_t>> after;    // after[k]: the directories from the root after k parts
    // The last directory part resolved, as given, and its directory or -1:
    // a walk searches each directory twice in a row.
    bool known;
    std::string text;
    int64_t result;
};

struct FatVolume {
    intptr_t file;  // the image file (os.h)
    uint64_t imageSize;
    FatCache cache;
    // False when the boot sector describes no volume: the drive is there
    // but holds nothing.
    bool usable;
    int fatBits;
    uint32_t clusterBytes;
    uint32_t entryShift;     // log2 of the entries in one cluster
    uint32_t clusterLimit;   // cluster numbers 2 .. clusterLimit-1 are data
    uint64_t fatOffset, fatBytes;
    uint64_t rootOffset;     // fixed root
    uint32_t rootEntries;
    uint32_t rootCluster;    // FAT32 root
    uint64_t dataOffset;
    uint64_t volumeOffset;   // where the volume starts in the image file
    std::vector<FatDirectory> directories;  // number 0 is the root
    std::unordered_map<uint32_t, uint32_t> directoryOfCluster;
    FatTrail trail;
    std::vector<uint64_t> seen;  // marks of a chain being followed (chain.cpp)
    // The image file's own identity (os.h): two drives of one image hold
    // the same files.
    bool identified;
    uint32_t identity[4];
};

// The volume of an image; nullptr and the reason when the file holds no
// FAT volume at all.
FatVolume* OpenFatImage(const std::string& path, std::string& why);
void CloseFatImage(FatVolume* volume);

// `count` bytes of the image at `at` (count at most 512), or nullptr past
// its end or when the file cannot be read there. They stay put until the
// next read of the volume.
const uint8_t* FatRead(FatVolume& volume, uint64_t at, uint32_t count);

// count bytes of the image at `at` read straight into `to`, past the cache,
// which keeps the blocks of directories and of the FAT; false past its end
// or when the file cannot be read there.
bool FatReadStraight(FatVolume& volume, uint64_t at, uint32_t count, uint8_t* to);

// Where entry `index` of a directory lies in the image; false past its end.
bool FatEntryPlace(const FatVolume& volume, const FatDirectory& dir, uint32_t index, uint64_t& at);
// The 32 bytes of entry `index` of a directory, or nullptr past its end or
// past the end of the image.
const uint8_t* FatEntryAt(FatVolume& volume, const FatDirectory& dir, uint32_t index);
// The directory that starts at a cluster (0 = the root).
uint32_t FatDirectoryAt(FatVolume& volume, uint32_t cluster);

uint16_t FatFindFirst(FatVolume& volume, const DosPath& path, uint8_t mask, SearchRecord& record);
uint16_t FatFindNext(FatVolume& volume, SearchRecord& record);
uint16_t FatAttributes(FatVolume& volume, const DosPath& path, uint8_t& attribute);
// The entry that a path names, the label never; nullptr and the DOS error
// code (2 or 3) when there is none.
const FatListed* FatEntryOf(FatVolume& volume, const DosPath& path, uint16_t& code);

// A file being read (file.cpp): its clusters as runs of consecutive
// numbers, found and checked when it opens, and the place reached.
struct FatReading {
    uint32_t size;
    uint32_t at;
    std::vector<FatRun> runs;
    size_t run;         // the run that holds byte `at`
    uint64_t runStart;  // the file's byte where that run starts
    bool damaged;
};
// With identity, the entry's place and the end of its whole chain too.
FileStatus FatOpenFile(FatVolume& volume, const DosPath& path, FatReading& file, FileIdentity* identity = nullptr);
FileStatus FatReadFile(FatVolume& volume, FatReading& file, uint8_t* to, uint32_t count, uint32_t& got);
