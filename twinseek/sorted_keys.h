// Stamps with the number of the table entry they came from, sorted by key in
// a heap block: what the detection groups and the report looks runs up in.
#pragma once
#include <stdint.h>
#include <stddef.h>
#include "twinseek/finder.h"

struct KeyedEntry {
    FileStamp stamp;
    uint16_t entry;  // FileTable or RunTable number
};

// Stored without the padding: ten bytes each.
const uint32_t KeyedBytes = sizeof(FileStamp) + sizeof(uint16_t);
static_assert(offsetof(KeyedEntry, entry) == sizeof(FileStamp), "the entry follows the stamp");

KeyedEntry LoadKeyed(const HeapBlock& block, uint32_t at, int32_t k);
void StoreKeyed(const HeapBlock& block, uint32_t at, int32_t k, const KeyedEntry& keyed);

// Key order: size, then date-time unless size alone counts.
bool KeyBefore(const FileStamp& a, const FileStamp& b, bool size);
bool SameKey(const FileStamp& a, const FileStamp& b, bool size);

// Sorts the count records from byte at of block, in place (heapsort: no
// recursion, no heap memory of its own, 3 KB of the stack), by key and then
// by entry number, so that the first of equal keys is the earliest entry.
void SortKeyed(const HeapBlock& block, uint32_t at, int32_t count, bool size);
