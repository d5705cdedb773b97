// Detection of multiples. With memory to spare beyond the two tables, the
// stamps are sorted by key and equal keys grouped; otherwise each entry is
// compared in place with the entries after it. Both add a key to the RunTable
// at its first entry that has a twin, and write a dot every hundred entries,
// so the RunTable, the dots and the end past 4000 runs are the same.
#include "twinseek/multiples.h"
#include "common/console.h"
#include "common/report_lines.h"
#include "platform/runtime.h"
#include "twinseek/finder.h"
#include "twinseek/run_index.h"
#include "twinseek/sorted_keys.h"
#include "twinseek/tables.h"

static void ReportTooManyRuns() {
    ReleaseRunIndex();
    Beep();
    ReleaseTables();
    Put("OUT OF MEMORY, OVER ");
    PutNumber(RunTableEntries);
    Put(" OCCURRENCES");
    EndLine();
    Halt(0);
}

// Searches RunTable entries 1 to runs for the key of stamp. Within a chunk the
// hits are gathered without a branch so the compiler can widen the loop.
static bool KeyRecorded(const FileStamp& stamp, int32_t runs, bool size) {
    FileStamp chunk[StampChunk];
    uint32_t hits = 0;
    for (int32_t from = 1; from <= runs && hits == 0; from += StampChunk) {
        int32_t n = ChunkLength(runs - from + 1);
        LoadStamps(RunTable, from, chunk, n);
        if (size) {
            for (int32_t k = 0; k < n; k++) hits |= (uint32_t)(chunk[k].Size == stamp.Size);
        } else {
            for (int32_t k = 0; k < n; k++)
                hits |= (uint32_t)(chunk[k].Size == stamp.Size) & (uint32_t)(chunk[k].DateTime == stamp.DateTime);
        }
    }
    return hits != 0;
}

// Whether an entry after position i has the key of entry.
static bool HasLaterTwin(const FileStamp& entry, int32_t i, int32_t count, bool size) {
    FileStamp chunk[StampChunk];
    for (int32_t from = i + 1; from <= count; from += StampChunk) {
        int32_t n = ChunkLength(count - from + 1);
        LoadStamps(FileTable, from, chunk, n);
        for (int32_t k = 0; k < n; k++)
            if (SameKey(chunk[k], entry, size)) return true;
    }
    return false;
}

static void WriteDot(int32_t i) {
    if (i % 100 == 0) {
        PutChar(ReportDot);
        EndStep();
    }
}

// The first twin decides: once the key is in the RunTable, every later twin of
// the same entry would find it there and add nothing, so none is looked for.
static void CompareInPlace(int32_t count, int32_t& runs, bool size) {
    runs = 0;
    for (int32_t i = 1; i <= count; i++) {
        WriteDot(i);
        FileStamp entry = LoadStamp(FileTable, i);
        if (!HasLaterTwin(entry, i, count, size) || KeyRecorded(entry, runs, size)) continue;
        runs++;
        if (runs > RunTableEntries) ReportTooManyRuns();
        StoreStamp(RunTable, runs, entry);
    }
}

// The sort's work block: one keyed stamp per entry, then one bit per entry
// number, set for the first entry of every key held twice or more.
static uint32_t MarksAt(int32_t count) { return (uint32_t)count * KeyedBytes; }

static uint8_t MarkByte(const HeapBlock& work, int32_t count, int32_t entry) {
    uint8_t byte;
    HeapRead(work, MarksAt(count) + (uint32_t)entry / 8, &byte, 1);
    return byte;
}

static void MarkFirstTwins(const HeapBlock& work, int32_t count, bool size) {
    ZeroBytes(work, MarksAt(count), (uint32_t)count / 8 + 1);
    KeyedEntry first = LoadKeyed(work, 0, 0);
    bool twin = false;
    for (int32_t k = 1; k < count; k++) {
        KeyedEntry next = LoadKeyed(work, 0, k);
        if (!SameKey(next.stamp, first.stamp, size)) {
            first = next;
            twin = false;
        } else if (!twin) {
            twin = true;
            uint8_t byte = (uint8_t)(MarkByte(work, count, first.entry) | 1u << (first.entry % 8));
            HeapWrite(work, MarksAt(count) + first.entry / 8u, &byte, 1);
        }
    }
}

// Every entry of a run gets the run of its first entry, which the entries in
// order gave it; the groups come in key order, and so do their runs.
static void SpreadRuns(const HeapBlock& work, int32_t count, int32_t runs, bool size) {
    int32_t k = 0, ordered = 0;
    while (k < count) {
        KeyedEntry first = LoadKeyed(work, 0, k);
        int32_t run = RunOfEntry(first.entry);
        if (run != 0) StoreRunInKeyOrder(ordered++, run);
        for (k++; k < count; k++) {
            KeyedEntry next = LoadKeyed(work, 0, k);
            if (!SameKey(next.stamp, first.stamp, size)) break;
            StoreRunOfEntry(next.entry, run);
        }
    }
    EndRunIndex(runs, size);
}

// Sorts, groups, then goes through the entries in order as the comparison in
// place does; false when the memory for it is not free. Where memory is left
// for it, the index of each entry's run is kept for the report.
static bool SortAndGroup(int32_t count, int32_t& runs, bool size) {
    uint32_t need = MarksAt(count) + (uint32_t)count / 8 + 1;
    if (count < 2 || LargestFreeBlock() < need) return false;
    // Below the work block, so that what the report takes after is in one piece.
    bool indexed = ReserveRunIndex(count, need);
    HeapBlock work = HeapReserve(need);
    FileStamp chunk[StampChunk];
    for (int32_t from = 1; from <= count; from += StampChunk) {
        int32_t n = ChunkLength(count - from + 1);
        LoadStamps(FileTable, from, chunk, n);
        for (int32_t k = 0; k < n; k++) StoreKeyed(work, 0, from - 1 + k, KeyedEntry{chunk[k], (uint16_t)(from + k)});
    }
    SortKeyed(work, 0, count, size);
    MarkFirstTwins(work, count, size);
    runs = 0;
    uint8_t marks = 0;
    for (int32_t i = 1; i <= count; i++) {
        WriteDot(i);
        if (i == 1 || i % 8 == 0) marks = MarkByte(work, count, i);
        if ((marks & 1u << (i % 8)) == 0) {
            if (indexed) StoreRunOfEntry(i, 0);
            continue;
        }
        runs++;
        if (runs > RunTableEntries) {
            HeapRelease(work);
            ReportTooManyRuns();
        }
        StoreStamp(RunTable, runs, LoadStamp(FileTable, i));
        if (indexed) StoreRunOfEntry(i, runs);
    }
    if (indexed) SpreadRuns(work, count, runs, size);
    HeapRelease(work);
    if (runs == 0) ReleaseRunIndex();
    return true;
}

static void DetectRuns(int32_t count, int32_t& runs, bool size) {
    if (!SortAndGroup(count, runs, size)) CompareInPlace(count, runs, size);
}

void FindMultiples(int32_t count, int32_t& runs) { DetectRuns(count, runs, false); }

void FindMultiplesBySize(int32_t count, int32_t& runs) { DetectRuns(count, runs, true); }
