// A table of a directory's names, made once per listing, so that a search
// for one name, or a step of a path, finds its entries without going
// through the directory: open addressing over the entries' numbers, with at
// least four times as many places as names, so that a look-up mostly meets
// its name first. The entries of one name lie along
// its probe sequence in the order they were added, so a look-up meets them
// in the directory's own order.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

struct NameIndex {
    std::vector<uint32_t> places;  // an entry's number + 1; 0: empty
};

// Entries that the drives' searches and look-ups have examined in the run;
// the drive tests read it (dirlist count) to see that a look-up of one name
// does not grow with its directory.
inline uint64_t EntriesVisited;

// FNV-1a, one byte at a time: the caller folds what a match ignores; then
// mixed, as names that differ in one digit are common.
inline uint32_t HashStart() { return 2166136261u; }
inline uint32_t HashStep(uint32_t hash, uint8_t c) { return (hash ^ c) * 16777619u; }
inline uint32_t HashEnd(uint32_t hash) {
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    return hash ^ (hash >> 16);
}

inline void IndexClear(NameIndex& index, size_t names) {
    size_t n = 8;
    while (n < 4 * names) n *= 2;
    index.places.assign(n, 0);
}

inline void IndexAdd(NameIndex& index, uint32_t hash, uint32_t entry) {
    size_t mask = index.places.size() - 1;
    size_t at = hash & mask;
    while (index.places[at] != 0) at = (at + 1) & mask;
    index.places[at] = entry + 1;
}

// Where a look-up of a name with this hash starts.
inline size_t IndexHome(const NameIndex& index, uint32_t hash) { return hash & (index.places.size() - 1); }

// The next entry from place `at` on for which same(entry) holds, and `at`
// moved past it; false at the end of the name's probe sequence.
template <class Same>
inline bool IndexNext(const NameIndex& index, size_t& at, Same same, uint32_t& entry) {
    size_t mask = index.places.size() - 1;
    while (index.places[at] != 0) {
        uint32_t e = index.places[at] - 1;
        at = (at + 1) & mask;
        EntriesVisited++;
        if (same(e)) {
            entry = e;
            return true;
        }
    }
    return false;
}
