// Cluster chains of a FAT volume (chain.cpp): the one place where the links
// of a chain are followed and checked, for the directories and for the files
// that are read. A chain is handed over as runs of consecutive clusters, in
// chain order: the shape in which its bytes lie in the image.
#pragma once
#include <stdint.h>

#include <vector>

struct FatVolume;

struct FatRun {
    uint32_t first, count;
};

// Clusters 2 .. clusterLimit-1 hold data; every other number in a chain
// (free, bad, end mark, out of range, past the image's end) ends it.
bool DataCluster(const FatVolume& volume, uint32_t cluster);
// The FAT entry of a cluster; 0 (never a data cluster) when it lies outside
// the FAT or the image.
uint32_t NextCluster(FatVolume& volume, uint32_t cluster);

// The chain from `first`, its first `most` clusters at the most, as runs.
// It ends early at its end mark, at the first link that leaves the data
// clusters, or at one that comes back to a cluster already in it, so a
// damaged chain can neither hang the walk nor hand over a cluster twice.
// No link is read past the `most`th cluster. The clusters followed.
uint32_t FatChainRuns(FatVolume& volume, uint32_t first, uint32_t most, std::vector<FatRun>& runs);

// The cluster where the whole chain from `first` ends: the last before its
// end mark or a link out of the data clusters; 0 for no chain. Chains that
// meet share their end; one that loops ends, for every chain run into the
// loop alike, at the loop's lowest cluster.
uint32_t FatChainEnd(FatVolume& volume, uint32_t first);
