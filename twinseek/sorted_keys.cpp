// Heapsort of keyed stamps in a heap block, record by record through
// HeapRead and HeapWrite.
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

// Moves record root down the heap of the first n records to its place.
static void SiftDown(const HeapBlock& block, uint32_t at, int32_t root, int32_t n, bool size) {
    KeyedEntry top = LoadKeyed(block, at, root);
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= n) break;
        KeyedEntry larger = LoadKeyed(block, at, child);
        if (child + 1 < n) {
            KeyedEntry other = LoadKeyed(block, at, child + 1);
            if (Before(larger, other, size)) {
                child++;
                larger = other;
            }
        }
        if (!Before(top, larger, size)) break;
        StoreKeyed(block, at, root, larger);
        root = child;
    }
    StoreKeyed(block, at, root, top);
}

void SortKeyed(const HeapBlock& block, uint32_t at, int32_t count, bool size) {
    for (int32_t root = count / 2 - 1; root >= 0; root--) SiftDown(block, at, root, count, size);
    for (int32_t n = count - 1; n > 0; n--) {
        KeyedEntry first = LoadKeyed(block, at, 0);
        StoreKeyed(block, at, 0, LoadKeyed(block, at, n));
        StoreKeyed(block, at, n, first);
        SiftDown(block, at, 0, n, size);
    }
}
