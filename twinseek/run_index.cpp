// The index block: a 16-bit run per FileTable entry, then the run numbers
// sorted by their RunTable keys, searched by halving.
#include "twinseek/run_index.h"
#include "platform/runtime.h"
#include "twinseek/sorted_keys.h"
#include "twinseek/tables.h"

// Answers two questions from one heap block: which run a FileTable entry belongs to, and which run
// has a given stamp's key. The detection fills the block piece by piece after ReserveRunIndex, or
// BuildRunIndex makes it whole from the two tables. Either way EndRunIndex comes last, since the
// search sees no runs before it.
static HeapBlock Index;
static int32_t Entries, Runs;
static bool BySize;

// With 1000 entries the key order starts at byte 2000, so Entries must stay as it was when the
// block was reserved.
static uint32_t KeyOrderAt() { return (uint32_t)Entries * 2; }

static uint32_t IndexBytes(int32_t entries, int32_t runs) { return (uint32_t)entries * 2 + (uint32_t)runs * 2; }

static void Reserve(int32_t entries, int32_t runs) {
    Index = HeapReserve(IndexBytes(entries, runs));
    Entries = entries;
    Runs = 0;
}

bool ReserveRunIndex(int32_t count, uint32_t spare) {
    // A run has at least two files, so 5 entries make at most 2 runs.
    int32_t most = count / 2 < RunTableEntries ? count / 2 : RunTableEntries;
    if (count < 2 || LargestFreeBlock() <= IndexBytes(count, most) + spare) return false;
    Reserve(count, most);
    return true;
}

void ReleaseRunIndex() {
    HeapRelease(Index);
    Entries = Runs = 0;
}

bool HaveRunIndex() { return Index.size != 0; }

void StoreRunOfEntry(int32_t entry, int32_t run) {
    uint16_t value = (uint16_t)run;
    HeapWrite(Index, (uint32_t)(entry - 1) * 2, &value, 2);
}

int32_t RunOfEntry(int32_t entry) {
    uint16_t value;
    HeapRead(Index, (uint32_t)(entry - 1) * 2, &value, 2);
    return value;
}

void StoreRunInKeyOrder(int32_t k, int32_t run) {
    uint16_t value = (uint16_t)run;
    HeapWrite(Index, KeyOrderAt() + (uint32_t)k * 2, &value, 2);
}

static int32_t RunInKeyOrder(int32_t k) {
    uint16_t value;
    HeapRead(Index, KeyOrderAt() + (uint32_t)k * 2, &value, 2);
    return value;
}

void EndRunIndex(int32_t runs, bool size) {
    Runs = runs;
    BySize = size;
}

int32_t RunOfStamp(const FileStamp& stamp) {
    int32_t low = 0, high = Runs;
    // The run sought, if there is one, lies in positions low to high - 1. Of 3 runs, position 1 is
    // tried first, then 0 or 2.
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        int32_t run = RunInKeyOrder(middle);
        FileStamp key = LoadStamp(RunTable, run);
        if (SameKey(key, stamp, BySize)) return run;
        if (KeyBefore(key, stamp, BySize))
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

// The runs' keys are sorted in a work block beside the index, then each
// entry's run is found by halving over them.
bool BuildRunIndex(int32_t entries, int32_t runs, bool size) {
    uint32_t work = (uint32_t)runs * KeyedBytes;
    if (runs < 1 || LargestFreeBlock() <= IndexBytes(entries, runs) + work) return false;
    Reserve(entries, runs);
    HeapBlock keys = HeapReserve(work);
    // Runs count from 1 but sorted positions from 0.
    for (int32_t run = 1; run <= runs; run++) StoreKeyed(keys, 0, run - 1, KeyedEntry{LoadStamp(RunTable, run), (uint16_t)run});
    SortKeyed(keys, 0, runs, size);
    for (int32_t k = 0; k < runs; k++) StoreRunInKeyOrder(k, LoadKeyed(keys, 0, k).entry);
    HeapRelease(keys);
    // Reserve left Runs at 0, so without this call first every RunOfStamp below would return 0.
    EndRunIndex(runs, size);
    FileStamp chunk[StampChunk];
    // 150 entries are read as 64, 64 and 22.
    for (int32_t from = 1; from <= entries; from += StampChunk) {
        int32_t n = ChunkLength(entries - from + 1);
        LoadStamps(FileTable, from, chunk, n);
        for (int32_t k = 0; k < n; k++) StoreRunOfEntry(from + k, RunOfStamp(chunk[k]));
    }
    return true;
}
