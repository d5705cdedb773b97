// One search per directory: the search for the files (mask 3Fh) returns the
// subdirectories too, so their names are kept in the memory lent for them
// and walked after the files, in the order the search gave them. A level's
// names lie above those of the levels that hold it. Where the memory is
// short, or the mask leaves out some subdirectories, the level searches
// again with mask 10h for them, as the walk did before names were kept.
#include "twinseek/walk.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/batch.h"
#include "twinseek/scan.h"

static HeapBlock Names;
static uint32_t NamesFrom, NamesEnd, NamesTop;
static uint32_t Wanted;
static uint32_t FileDirectories, FileDirectoryBytes;

void LendNameMemory(const HeapBlock& block, uint32_t from, uint32_t bytes) {
    Names = block;
    NamesFrom = NamesTop = from;
    NamesEnd = from + bytes;
}

void TakeBackNameMemory() {
    Names = HeapBlock{0, 0};
    NamesFrom = NamesTop = NamesEnd = 0;
}

uint32_t NameMemoryWanted() { return Wanted; }

void DirectoriesWithFiles(uint32_t& count, uint32_t& bytes) {
    count = FileDirectories;
    bytes = FileDirectoryBytes;
}

static void HandFile(const ShortString& dir, const SearchRecord& found, WalkPurpose purpose) {
    if (purpose == ScanFiles)
        RecordFile(found);
    else
        TakeFile(dir, found);
}

// What the search with mask 10h returns of the entries of mask 3Fh: no entry
// marked hidden, system or volume label.
static bool SecondSearchFinds(const SearchRecord& found) {
    return (found.attribute & (AttrHidden | AttrSystem | AttrVolume)) == 0;
}

// The pass of the walk before names were kept: a second search of dir.
static void SearchSubdirectories(const ShortString& dir, const ShortString& mask, WalkPurpose purpose,
                                 SearchRecord& found, ShortString& path) {
    Store(path, dir);
    Append(path, "*.*");
    for (uint16_t code = FindFirst(path, AttrDirectory, found); code == 0; code = FindNext(found)) {
        if (!EntersDirectory(dir, found)) continue;
        Store(path, dir);
        Append(path, found.name);
        Append(path, "\\");
        WalkTree(path, mask, purpose);
    }
}

void WalkTree(const ShortString& dir, const ShortString& mask, WalkPurpose purpose) {
    StackCheck((uint16_t)(sizeof(SearchRecord) + sizeof(ShortString) + 64));
    SearchRecord found;
    ShortString path;
    uint32_t mine = NamesTop, need = NamesTop - NamesFrom;
    // With another mask the first search may miss subdirectories.
    bool every = Equal(mask, "*.*");
    bool kept = every, any = false, files = false;

    Store(path, dir);
    Append(path, mask);
    for (uint16_t code = FindFirst(path, AttrAny, found); code == 0; code = FindNext(found)) {
        if ((found.attribute & (AttrDirectory | AttrVolume)) == 0) {
            HandFile(dir, found, purpose);
            files = true;
            continue;
        }
        if (!every || !SecondSearchFinds(found) || !EntersDirectory(dir, found)) continue;
        any = true;
        uint32_t bytes = 1u + found.name.length;
        need += bytes;
        if (kept && NamesEnd - NamesTop >= bytes) {
            HeapWrite(Names, NamesTop, &found.name, (uint16_t)bytes);
            NamesTop += bytes;
        } else {
            kept = false;
        }
    }
    if (need > Wanted) Wanted = need;
    if (files && purpose == ScanFiles) {
        FileDirectories++;
        FileDirectoryBytes += 1u + dir.length;
    }

    if (!kept) {
        NamesTop = mine;
        if (any || !every) SearchSubdirectories(dir, mask, purpose, found, path);
        return;
    }
    for (uint32_t at = mine, end = NamesTop; at < end;) {
        uint8_t length;
        HeapRead(Names, at, &length, 1);
        Store(path, dir);
        HeapRead(Names, at + 1, path.chars + path.length, length);
        path.length = (uint8_t)(path.length + length);
        Append(path, "\\");
        at += 1u + length;
        WalkTree(path, mask, purpose);
    }
    NamesTop = mine;
}
