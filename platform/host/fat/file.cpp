// Reading a file of a FAT volume: the entry that its DOS path names, then
// its bytes cluster by cluster. The chain is followed for exactly as many
// clusters as the entry's size needs, and checked when the file opens: a
// link that leaves the data clusters (free, bad, an end mark, out of range,
// past the image's end) or comes back to a cluster already in it makes the
// file unreadable, so a damaged chain can neither hang a read nor hand over
// bytes of some other file as this one's. What lies past the size is not
// looked at: DOS reads such a file, too. The clusters of a run lie one
// after the other in the image, so a read takes as much of a run as it asks
// for at once.
#include "platform/attributes.h"
#include "platform/host/fat/fat.h"

static void IdentityOf(FatVolume& volume, const FatListed& entry, FileIdentity& identity) {
    identity = FileIdentity{};
    if (!volume.identified) return;
    identity.kind = IdentityFat;
    for (int i = 0; i < 4; i++) identity.medium[i] = volume.identity[i];
    identity.entry[0] = (uint32_t)entry.place;
    identity.entry[1] = (uint32_t)(entry.place >> 32);
    identity.chain = FatChainEnd(volume, entry.cluster);
}

// A directory is refused as DOS refuses it (access denied).
FileStatus FatOpenFile(FatVolume& volume, const DosPath& path, FatReading& file, FileIdentity* identity) {
    uint16_t code;
    const FatListed* entry = FatEntryOf(volume, path, code);
    if (entry == nullptr) return FileMissing;
    if (entry->attribute & AttrDirectory) return FileUnreadable;
    file.size = entry->size;
    file.at = 0;
    file.run = 0;
    file.runStart = 0;
    file.damaged = false;
    uint32_t clusters = (uint32_t)(((uint64_t)file.size + volume.clusterBytes - 1) / volume.clusterBytes);
    if (FatChainRuns(volume, entry->cluster, clusters, file.runs) < clusters) {
        file.runs.clear();
        return FileUnreadable;
    }
    if (identity != nullptr) IdentityOf(volume, *entry, *identity);
    return FileDone;
}

// An image that ends or cannot be read under a cluster of the file ends the
// reading as damage does, and it stays unreadable.
FileStatus FatReadFile(FatVolume& volume, FatReading& file, uint8_t* to, uint32_t count, uint32_t& got) {
    got = 0;
    if (file.damaged) return FileUnreadable;
    if (count > file.size - file.at) count = file.size - file.at;
    while (got < count) {
        if (file.run >= file.runs.size()) {
            file.damaged = true;
            return FileUnreadable;
        }
        const FatRun& run = file.runs[file.run];
        uint64_t runBytes = (uint64_t)run.count * volume.clusterBytes;
        uint64_t within = file.at - file.runStart;
        if (within >= runBytes) {
            file.run++;
            file.runStart += runBytes;
            continue;
        }
        uint32_t n = count - got;
        if (n > runBytes - within) n = (uint32_t)(runBytes - within);
        uint64_t place = volume.dataOffset + (uint64_t)(run.first - 2) * volume.clusterBytes + within;
        if (!FatReadStraight(volume, place, n, to + got)) {
            file.damaged = true;
            return FileUnreadable;
        }
        got += n;
        file.at += n;
    }
    return FileDone;
}
