// Reading a file of a FAT volume: the entry that its DOS path names, then
// its bytes cluster by cluster. The chain is followed for exactly as many
// clusters as the entry's size needs, and checked when the file opens: a
// link that leaves the data clusters (free, bad, an end mark, out of range,
// past the image's end) or comes back to a cluster already in it makes the
// file unreadable, so a damaged chain can neither hang a read nor hand over
// bytes of some other file as this one's. What lies past the size is not
// looked at: DOS reads such a file, too.
#include "platform/attributes.h"
#include "platform/host/fat/fat.h"

static bool Marked(const FatVolume& volume, uint32_t c) { return volume.seen[c / 64] >> (c % 64) & 1; }

// The first `clusters` clusters of the chain from `first`, as runs; false
// when the chain ends or loops before them.
static bool ChainRuns(FatVolume& volume, uint32_t first, uint32_t clusters, std::vector<FatRun>& runs) {
    runs.clear();
    if (volume.seen.empty()) volume.seen.assign(volume.clusterLimit / 64 + 1, 0);
    bool whole = true;
    uint32_t c = first;
    for (uint32_t k = 0; k < clusters; k++) {
        if (k > 0) c = NextCluster(volume, c);
        if (!DataCluster(volume, c) || Marked(volume, c)) {
            whole = false;
            break;
        }
        volume.seen[c / 64] |= 1ull << (c % 64);
        if (!runs.empty() && runs.back().first + runs.back().count == c)
            runs.back().count++;
        else
            runs.push_back(FatRun{c, 1});
    }
    for (const FatRun& run : runs)
        for (uint32_t i = 0; i < run.count; i++) volume.seen[(run.first + i) / 64] &= ~(1ull << ((run.first + i) % 64));
    return whole;
}

// The cluster where the whole chain from `first` ends: the last before its
// end mark or a link out of the data clusters. Chains that meet share
// their end; one that loops ends, for every chain run into the loop alike,
// at the loop's lowest cluster.
static uint32_t ChainEnd(FatVolume& volume, uint32_t first) {
    if (volume.seen.empty()) volume.seen.assign(volume.clusterLimit / 64 + 1, 0);
    std::vector<uint32_t> walked;
    uint32_t c = first, end = 0;
    for (; DataCluster(volume, c) && !Marked(volume, c); c = NextCluster(volume, c)) {
        volume.seen[c / 64] |= 1ull << (c % 64);
        walked.push_back(c);
        end = c;
    }
    if (DataCluster(volume, c)) {
        size_t k = walked.size();
        while (k > 0 && walked[k - 1] != c) k--;
        for (end = c; k < walked.size(); k++)
            if (walked[k] < end) end = walked[k];
    }
    for (uint32_t w : walked) volume.seen[w / 64] &= ~(1ull << (w % 64));
    return end;
}

static void IdentityOf(FatVolume& volume, const FatListed& entry, FileIdentity& identity) {
    identity = FileIdentity{};
    if (!volume.identified) return;
    identity.kind = IdentityFat;
    for (int i = 0; i < 4; i++) identity.medium[i] = volume.identity[i];
    identity.entry[0] = (uint32_t)entry.place;
    identity.entry[1] = (uint32_t)(entry.place >> 32);
    identity.chain = ChainEnd(volume, entry.cluster);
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
    if (!ChainRuns(volume, entry->cluster, clusters, file.runs)) {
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
        if (!FatCopy(volume, place, n, to + got)) {
            file.damaged = true;
            return FileUnreadable;
        }
        got += n;
        file.at += n;
    }
    return FileDone;
}
