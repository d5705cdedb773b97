// libFuzzer target: any bytes as a FAT image file, opened as DOS_DRIVES opens
// one (OpenFatImage, so through the block cache) and walked as the finder
// walks a drive (files, then subdirectories, paths cut at 79 characters),
// with attribute queries of each entry, of the root and of "..", and searches
// through "..", "." and for one name. Every entry found is opened as a file
// and read to its end, as the file service reads it: a read never hands over
// more than the size, reads short only at the end, and leaves no cluster
// marked. Built and run by run_fat_fuzz.sh.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/host/fat/fat.h"

static int Budget;
static uint32_t ReadBudget;  // bytes of files read from one input, so that each input ends soon

// Checks the file service's promises; a broken one stops the fuzzer.
static void Promise(bool kept) {
    if (!kept) __builtin_trap();
}

static void ReadFile(FatVolume& volume, const DosPath& path) {
    FatReading file;
    FileStatus status = FatOpenFile(volume, path, file);
    for (uint64_t word : volume.seen) Promise(word == 0);
    Promise(status == FileDone || status == FileMissing || status == FileUnreadable);
    if (status != FileDone) return;
    static uint8_t block[6000];
    uint32_t total = 0;
    for (uint32_t count = 1 + total % sizeof block; ReadBudget > 0; count = 1 + (count * 7 + total) % sizeof block) {
        uint32_t got = 0;
        status = FatReadFile(volume, file, block, count, got);
        Promise(got <= count && total + got <= file.size);
        total += got;
        ReadBudget -= got < ReadBudget ? got : ReadBudget;
        if (status != FileDone) return;
        Promise(got == count || total == file.size);
        if (got < count) break;
    }
}

// The pattern split as the mount table splits it, cut at 79 characters.
static DosPath PathOf(std::string pattern) {
    if (pattern.size() > 79) pattern.resize(79);
    size_t cut = pattern.find_last_of('\\');
    return DosPath{pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
}

// Every entry that a search of the pattern returns, with the mask given.
static void Search(FatVolume& volume, const std::string& pattern, uint8_t mask) {
    SearchRecord record;
    for (uint16_t code = FatFindFirst(volume, PathOf(pattern), mask, record); code == 0 && Budget-- > 0;
         code = FatFindNext(volume, record)) {
    }
}

static void Walk(FatVolume& volume, const std::string& dir, int depth) {
    DosPath path = PathOf(dir + "*.*");
    SearchRecord record;
    uint8_t attribute;
    for (uint16_t code = FatFindFirst(volume, path, AttrAny, record); code == 0 && Budget-- > 0;
         code = FatFindNext(volume, record)) {
        std::string name(record.name.chars, record.name.length);
        DosPath named{path.dir, name};
        FatAttributes(volume, named, attribute);
        ReadFile(volume, named);
        if (Budget % 7 == 0) Search(volume, dir + name, AttrAny);
    }
    DosPath up{path.dir, ".."};
    FatAttributes(volume, up, attribute);
    Search(volume, dir + "..\\*.*", AttrDirectory);
    Search(volume, dir + ".\\*.", AttrAny);
    if (depth == 0) return;
    for (uint16_t code = FatFindFirst(volume, path, AttrDirectory, record); code == 0 && Budget-- > 0;
         code = FatFindNext(volume, record)) {
        std::string name(record.name.chars, record.name.length);
        if ((record.attribute & AttrDirectory) && name != "." && name != "..") Walk(volume, dir + name + "\\", depth - 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int file = memfd_create("image", MFD_CLOEXEC);
    if (file < 0 || write(file, data, size) != (ssize_t)size) {
        if (file >= 0) close(file);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", file);
    std::string why;
    FatVolume* volume = OpenFatImage(path, why);
    close(file);
    if (volume == nullptr) return 0;
    Budget = 100000;
    ReadBudget = 1u << 22;
    uint8_t attribute;
    FatAttributes(*volume, DosPath{"\\", ""}, attribute);
    FatAttributes(*volume, DosPath{"", ""}, attribute);
    Search(*volume, "\\", AttrAny);
    Walk(*volume, "\\", 12);
    ReadFile(*volume, DosPath{"\\", ""});
    ReadFile(*volume, DosPath{"\\..\\", "*.*"});
    CloseFatImage(volume);
    return 0;
}
