// Heapsort of keyed stamps in a heap block, record by record through
// HeapRead and HeapWrite, but for the heap's top levels.
#include "twinseek/sorted_keys.h"

KeyedEntry LoadKeyed(const HeapBlock& block, uint32_t at, int32_t k) {
    KeyedEntry keyed;
    HeapRead(block, at + (uint32_t)k * KeyedBytes, &keyed, (uint16_t)KeyedBytes);
    return keyed;
}

void StoreKeyed(const HeapBlock& block, uint32_t at, int32_t k, const KeyedEntry& keyed) {
    HeapWrite(block, at + (uint32_t)k * KeyedBytes, &keyed, (uint16_t)KeyedBytes);
}

bool SameKey(const FileStamp& a, const FileStamp& b, bool size) {
    return a.Size == b.Size && (size || a.DateTime == b.DateTime);
}

bool KeyBefore(const FileStamp& a, const FileStamp& b, bool size) {
    if (a.Size != b.Size) return a.Size < b.Size;
    return !size && a.DateTime < b.DateTime;
}

static bool Before(const KeyedEntry& a, const KeyedEntry& b, bool size) {
    if (!SameKey(a.stamp, b.stamp, size)) return KeyBefore(a.stamp, b.stamp, size);
    return a.entry < b.entry;
}

// Every sift passes through the top levels of the heap: they are kept in
// the caller's memory for the length of the sort, the rest in the block.
const int32_t TopRecords = 255;  // seven levels, 3 KB of the stack

struct SortPlace {
    const HeapBlock* block;
    uint32_t at;
    int32_t cached;
    KeyedEntry top[TopRecords];
};

static KeyedEntry Get(const SortPlace& place, int32_t k) {
    return k < place.cached ? place.top[k] : LoadKeyed(*place.block, place.at, k);
}

static void Put(SortPlace& place, int32_t k, const KeyedEntry& keyed) {
    if (k < place.cached)
        place.top[k] = keyed;
    else
        StoreKeyed(*place.block, place.at, k, keyed);
}

// Moves record root down the heap of the first n records to its place.
static void SiftDown(SortPlace& place, int32_t root, int32_t n, bool size) {
    KeyedEntry top = Get(place, root);
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= n) break;
        KeyedEntry larger = Get(place, child);
        if (child + 1 < n) {
            KeyedEntry other = Get(place, child + 1);
            if (Before(larger, other, size)) {
                child++;
                larger = other;
            }
        }
        if (!Before(top, larger, size)) break;
        Put(place, root, larger);
        root = child;
    }
    Put(place, root, top);
}

void SortKeyed(const HeapBlock& block, uint32_t at, int32_t count, bool size) {
    SortPlace place;
    place.block = &block;
    place.at = at;
    place.cached = count < TopRecords ? count : TopRecords;
    for (int32_t k = 0; k < place.cached; k++) place.top[k] = LoadKeyed(block, at, k);
    for (int32_t root = count / 2 - 1; root >= 0; root--) SiftDown(place, root, count, size);
    for (int32_t n = count - 1; n > 0; n--) {
        KeyedEntry first = Get(place, 0);
        Put(place, 0, Get(place, n));
        Put(place, n, first);
        SiftDown(place, 0, n, size);
    }
    for (int32_t k = 0; k < place.cached; k++) StoreKeyed(block, at, k, place.top[k]);
}
