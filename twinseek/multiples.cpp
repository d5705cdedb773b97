// Detection of multiples in place: each entry is compared with the entries
// after it, and an entry that has a twin there is added to the RunTable unless
// its key stands there already, so nothing but the two tables is needed.
// Entries are read in chunks to keep the loops tight.
#include "twinseek/multiples.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "twinseek/finder.h"
#include "twinseek/tables.h"

static bool SameKey(const FileStamp& a, const FileStamp& b, bool size) {
    return a.Size == b.Size && (size || a.DateTime == b.DateTime);
}

static void ReportTooManyRuns() {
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
        int32_t n = runs - from + 1 < StampChunk ? runs - from + 1 : StampChunk;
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
        int32_t n = count - from + 1 < StampChunk ? count - from + 1 : StampChunk;
        LoadStamps(FileTable, from, chunk, n);
        for (int32_t k = 0; k < n; k++)
            if (SameKey(chunk[k], entry, size)) return true;
    }
    return false;
}

// The first twin decides: once the key is in the RunTable, every later twin of
// the same entry would find it there and add nothing, so none is looked for.
static void DetectRuns(int32_t count, int32_t& runs, bool size) {
    runs = 0;
    for (int32_t i = 1; i <= count; i++) {
        if (i % 100 == 0) {
            Put(".");
            EndStep();
        }
        FileStamp entry = LoadStamp(FileTable, i);
        if (!HasLaterTwin(entry, i, count, size) || KeyRecorded(entry, runs, size)) continue;
        runs++;
        if (runs > RunTableEntries) ReportTooManyRuns();
        StoreStamp(RunTable, runs, entry);
    }
}

void FindMultiples(int32_t count, int32_t& runs) { DetectRuns(count, runs, false); }

void FindMultiplesBySize(int32_t count, int32_t& runs) { DetectRuns(count, runs, true); }
