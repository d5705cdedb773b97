// libFuzzer target: any bytes as a FAT image, walked as the finder walks a
// drive (files, then subdirectories, paths cut at 79 characters), with
// attribute queries on the way. Built and run by run_fat_fuzz.sh.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/host/fat.h"

static int Budget;

static void Walk(FatVolume& volume, const std::string& dir, int depth) {
    DosPath path;
    std::string pattern = dir + "*.*";
    if (pattern.size() > 79) pattern.resize(79);
    size_t cut = pattern.find_last_of('\\');
    path.dir = pattern.substr(0, cut + 1);
    path.name = pattern.substr(cut + 1);
    SearchRecord record;
    for (uint16_t code = FatFindFirst(volume, path, AttrAny, record); code == 0 && Budget-- > 0;
         code = FatFindNext(volume, record)) {
        uint8_t attribute;
        DosPath named{path.dir, std::string(record.name.chars, record.name.length)};
        FatAttributes(volume, named, attribute);
    }
    if (depth == 0) return;
    for (uint16_t code = FatFindFirst(volume, path, AttrDirectory, record); code == 0 && Budget-- > 0;
         code = FatFindNext(volume, record)) {
        std::string name(record.name.chars, record.name.length);
        if ((record.attribute & AttrDirectory) && name != "." && name != "..") Walk(volume, dir + name + "\\", depth - 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FatVolume* volume = FatVolumeOf(data, size);
    if (volume == nullptr) return 0;
    Budget = 100000;
    Walk(*volume, "\\", 12);
    delete volume;
    return 0;
}
