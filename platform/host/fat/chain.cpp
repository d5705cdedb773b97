// Following a cluster chain through the FAT. A chain that comes back on
// itself is found by marking each cluster as it is reached, in a bitmap of
// the volume's clusters that is kept clear between walks.
#include "platform/host/fat/chain.h"

#include "platform/host/fat/fat.h"

bool DataCluster(const FatVolume& volume, uint32_t cluster) {
    return cluster >= 2 && cluster < volume.clusterLimit;
}

uint32_t NextCluster(FatVolume& volume, uint32_t cluster) {
    // A FAT12 entry takes a byte and a half: cluster 5 starts at byte 5 + 2 = 7.
    uint64_t at = volume.fatBits == 12 ? cluster + cluster / 2 : (uint64_t)cluster * (volume.fatBits / 8);
    uint32_t width = volume.fatBits == 32 ? 4 : 2;
    if (at + width > volume.fatBytes) return 0;
    const uint8_t* p = FatRead(volume, volume.fatOffset + at, width);
    if (p == nullptr) return 0;
    // Two FAT12 entries share a middle byte: an odd cluster's is the upper 12 bits of the word
    // read, an even one's the lower 12.
    if (volume.fatBits == 12) return cluster & 1 ? Load16(p) >> 4 : Load16(p) & 0x0FFF;
    if (volume.fatBits == 16) return Load16(p);
    return Load32(p) & 0x0FFFFFFF;
}

static bool Marked(const FatVolume& volume, uint32_t c) { return volume.seen[c / 64] >> (c % 64) & 1; }

static void Mark(FatVolume& volume, uint32_t c, bool on) {
    uint64_t bit = 1ull << (c % 64);
    volume.seen[c / 64] = on ? volume.seen[c / 64] | bit : volume.seen[c / 64] & ~bit;
}

uint32_t FatChainRuns(FatVolume& volume, uint32_t first, uint32_t most, std::vector<FatRun>& runs) {
    runs.clear();
    if (volume.seen.empty()) volume.seen.assign(volume.clusterLimit / 64 + 1, 0);
    uint32_t walked = 0;
    for (uint32_t c = first; walked < most && DataCluster(volume, c) && !Marked(volume, c);) {
        Mark(volume, c, true);
        // The chain 5, 6, 7, 12 becomes the runs {5, 3} and {12, 1}.
        if (!runs.empty() && runs.back().first + runs.back().count == c)
            runs.back().count++;
        else
            runs.push_back(FatRun{c, 1});
        if (++walked < most) c = NextCluster(volume, c);
    }
    // The runs hold exactly the clusters marked above, so clearing costs the chain's length, not
    // the volume's size. A mark left behind would cut short a later walk.
    for (const FatRun& run : runs)
        for (uint32_t i = 0; i < run.count; i++) Mark(volume, run.first + i, false);
    return walked;
}

uint32_t FatChainEnd(FatVolume& volume, uint32_t first) {
    if (volume.seen.empty()) volume.seen.assign(volume.clusterLimit / 64 + 1, 0);
    std::vector<uint32_t> walked;
    uint32_t c = first, end = 0;
    for (; DataCluster(volume, c) && !Marked(volume, c); c = NextCluster(volume, c)) {
        Mark(volume, c, true);
        walked.push_back(c);
        end = c;
    }
    // Stopping on a data cluster means it was already marked, so the chain loops. From 9, 7, 4 and
    // back to 7, the search backwards finds 7, leaving out the lead-in 9, and the lowest from
    // there is 4.
    if (DataCluster(volume, c)) {
        size_t k = walked.size();
        while (k > 0 && walked[k - 1] != c) k--;
        for (end = c; k < walked.size(); k++)
            if (walked[k] < end) end = walked[k];
    }
    for (uint32_t w : walked) Mark(volume, w, false);
    return end;
}
