// The report's batches. Its memory block holds, for the whole report, the
// run keys sorted (a file's run is found by binary search) and the run of
// each FileTable entry (0 for none), which spares the search while the walk
// is in step with the scan; for the batch at hand, the chain of kept files of
// each later run, and the kept files themselves. A kept file points to its
// directory text, kept once for the files that follow it from there.
//
// The walk follows the scan's order, so while every file it meets is the
// scan's file of that number, that number tells its run. A drive changed
// since the scan breaks that step: from there each file's run is searched
// for. Every walk goes to the drive's end, so a file that appeared after the
// scan is listed with its run, as a walk per run would list it.
#include "twinseek/batch.h"
#include <stddef.h>
#include "common/console.h"
#include "twinseek/file_entry.h"
#include "twinseek/sorted_keys.h"
#include "twinseek/tables.h"

// The kept records follow each other in the order the walk met them: a
// directory text (DirTag, its length, its characters) before the files kept
// from that directory, and the files (FileTag, a KeptFile, the name).
enum : uint8_t { DirTag = 1, FileTag = 2 };

struct KeptFile {
    uint8_t tag;
    uint8_t attribute;
    uint16_t run;
    uint32_t next;  // the run's next kept file, 0 at its end
    uint32_t dir;   // its directory text's record
    uint32_t dateTime;
    int32_t size;
    uint32_t sizeHigh;
    uint8_t nameLength;
};
static const uint32_t KeptBytes = offsetof(KeptFile, nameLength) + 1;

// Per later run of a batch: the first and the last of its kept files.
struct Chain {
    uint32_t first, last;
};

// A guess of what a later run costs, its chain and two small kept files.
static const uint32_t LaterRunBytes = 64;

static HeapBlock Memory;
static int32_t Runs;
static uint32_t RunAt;    // a 16-bit run per FileTable entry
static uint32_t BatchAt;  // where the batch's part begins

static FileStamp Lead;  // the batch's first run, written as it is found
static bool BySize;
static int32_t LeadRun, LastRun;
static uint32_t ChainAt;   // per later run: its Chain
static uint32_t KeptAt;    // where the kept records begin
static uint32_t FreeAt;    // the first byte not yet used
static int32_t Position;   // the files this walk has met
static bool InStep;        // each of them the scan's file of that number
static uint32_t KeptDirAt; // the last directory text kept, 0 for none
static ShortString KeptDir;
static uint8_t Moving[KeptBytes + 255];  // a record on its way down

static uint16_t Load16(uint32_t at) {
    uint16_t value;
    HeapRead(Memory, at, &value, 2);
    return value;
}

static void Store16(uint32_t at, uint16_t value) { HeapWrite(Memory, at, &value, 2); }

static Chain LoadChain(int32_t run) {
    Chain chain;
    HeapRead(Memory, ChainAt + (uint32_t)(run - LeadRun - 1) * sizeof(Chain), &chain, sizeof(Chain));
    return chain;
}

static void StoreChain(int32_t run, const Chain& chain) {
    HeapWrite(Memory, ChainAt + (uint32_t)(run - LeadRun - 1) * sizeof(Chain), &chain, sizeof(Chain));
}

static void Zero(uint32_t at, uint32_t count) {
    static const uint8_t zero[64] = {};
    for (uint32_t done = 0; done < count; done += sizeof(zero))
        HeapWrite(Memory, at + done, zero, (uint16_t)(count - done < sizeof(zero) ? count - done : sizeof(zero)));
}

// The run whose key the stamp has, 0 for none.
static int32_t RunOfKey(const FileStamp& stamp) {
    int32_t low = 0, high = Runs;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        KeyedEntry keyed = LoadKeyed(Memory, 0, middle);
        if (SameKey(keyed.stamp, stamp, BySize)) return keyed.entry;
        if (KeyBefore(keyed.stamp, stamp, BySize))
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

bool StartBatches(int32_t count) {
    uint32_t fixed = ((uint32_t)count * KeyedBytes + (uint32_t)FileCount * 2 + 3) & ~3u;
    uint32_t free = LargestFreeBlock();
    if (count < 1 || free < fixed + LaterRunBytes) return false;
    Memory = HeapReserve(free);
    Runs = count;
    BySize = SizeOnly;
    for (int32_t run = 1; run <= count; run++) StoreKeyed(Memory, 0, run - 1, KeyedEntry{LoadStamp(RunTable, run), (uint16_t)run});
    SortKeyed(Memory, 0, count, BySize);
    RunAt = (uint32_t)count * KeyedBytes;
    BatchAt = fixed;
    FileStamp chunk[StampChunk];
    for (int32_t from = 1; from <= FileCount; from += StampChunk) {
        int32_t n = FileCount - from + 1 < StampChunk ? FileCount - from + 1 : StampChunk;
        LoadStamps(FileTable, from, chunk, n);
        for (int32_t k = 0; k < n; k++) {
            Store16(RunAt + (uint32_t)(from + k - 1) * 2, (uint16_t)RunOfKey(chunk[k]));
        }
    }
    return true;
}

void EndBatches() { HeapRelease(Memory); }

void PlanBatch(int32_t first) {
    Lead = LoadStamp(RunTable, first);
    LeadRun = first;
    uint32_t room = Memory.size - BatchAt;
    int32_t later = (int32_t)((room - 2) / LaterRunBytes);
    if (later > Runs - first) later = Runs - first;
    LastRun = first + later;
    ChainAt = BatchAt;
    KeptAt = FreeAt = ChainAt + (uint32_t)later * sizeof(Chain);
    Zero(ChainAt, KeptAt - ChainAt);
    Position = 0;
    InStep = true;
    KeptDirAt = 0;
}

void PlanSingleRun(const FileStamp& stamp, bool size) {
    Lead = stamp;
    BySize = size;
    LeadRun = LastRun = 0;
    Position = 0;
    InStep = false;
}

static void Move(uint32_t from, uint32_t to, uint32_t count) {
    HeapRead(Memory, from, Moving, (uint16_t)count);
    HeapWrite(Memory, to, Moving, (uint16_t)count);
}

// Appends the kept file at to its run's chain.
static void Link(int32_t run, uint32_t at) {
    Chain chain = LoadChain(run);
    if (chain.first == 0)
        chain.first = at;
    else
        HeapWrite(Memory, chain.last + offsetof(KeptFile, next), &at, sizeof(at));
    chain.last = at;
    StoreChain(run, chain);
}

// Closes the gaps that the runs past LastRun leave, in one pass from the
// start: a directory text moves down with the first file still kept after
// it, and the chains are made again in the same order.
static void DropLaterRuns() {
    Zero(ChainAt, (uint32_t)(LastRun - LeadRun) * sizeof(Chain));
    uint32_t to = KeptAt, dirAt = 0, pendingDir = 0;
    for (uint32_t from = KeptAt; from < FreeAt;) {
        uint8_t head[2];  // a tag, and a directory text's length
        HeapRead(Memory, from, head, 2);
        if (head[0] == DirTag) {
            pendingDir = from;
            from += 2u + head[1];
            continue;
        }
        KeptFile kept;
        HeapRead(Memory, from, &kept, (uint16_t)KeptBytes);
        uint32_t bytes = KeptBytes + kept.nameLength;
        if (kept.run <= LastRun) {
            if (pendingDir != 0) {
                uint8_t length;
                HeapRead(Memory, pendingDir + 1, &length, 1);
                Move(pendingDir, to, 2u + length);
                dirAt = to;
                to += 2u + length;
                pendingDir = 0;
            }
            Move(from, to, bytes);
            kept.next = 0;
            kept.dir = dirAt;
            HeapWrite(Memory, to, &kept, (uint16_t)KeptBytes);
            Link(kept.run, to);
            to += bytes;
        }
        from += bytes;
    }
    FreeAt = to;
    KeptDirAt = 0;
}

// The batch ends before run, which the memory cannot hold with the runs
// before it.
static void EndBatchBefore(int32_t run) {
    LastRun = run - 1;
    DropLaterRuns();
}

static void Keep(int32_t run, const ShortString& dir, const SearchRecord& found) {
    uint32_t dirBytes = KeptDirAt == 0 || !Equal(dir, KeptDir) ? 2u + dir.length : 0u;
    uint32_t fileBytes = KeptBytes + found.name.length;
    if (Memory.size - FreeAt < dirBytes + fileBytes) {
        EndBatchBefore(run);
        return;
    }
    if (dirBytes != 0) {
        KeptDirAt = FreeAt;
        Store(KeptDir, dir);
        uint8_t tag = DirTag;
        HeapWrite(Memory, FreeAt, &tag, 1);
        HeapWrite(Memory, FreeAt + 1, &dir, (uint16_t)(dirBytes - 1));
        FreeAt += dirBytes;
    }
    KeptFile kept{FileTag, found.attribute, (uint16_t)run, 0, KeptDirAt, found.dateTime, found.size, found.sizeHigh,
                  found.name.length};
    uint32_t at = FreeAt;
    HeapWrite(Memory, at, &kept, (uint16_t)KeptBytes);
    HeapWrite(Memory, at + KeptBytes, found.name.chars, found.name.length);
    FreeAt += fileBytes;
    Link(run, at);
}

void TakeFile(const ShortString& dir, const SearchRecord& found) {
    Position++;
    FileStamp stamp{found.size, found.dateTime};
    if (InStep) {
        FileStamp scanned = Position <= FileCount ? LoadStamp(FileTable, Position) : FileStamp{0, 0};
        InStep = Position <= FileCount && scanned.Size == stamp.Size && scanned.DateTime == stamp.DateTime;
    }
    if (LastRun == LeadRun) {
        if (SameKey(stamp, Lead, BySize)) WriteFileEntry(dir, found);
    } else {
        int32_t run = InStep ? Load16(RunAt + (uint32_t)(Position - 1) * 2) : RunOfKey(stamp);
        if (run == LeadRun)
            WriteFileEntry(dir, found);
        else if (run > LeadRun && run <= LastRun)
            Keep(run, dir, found);
    }
}

int32_t BatchLastRun() { return LastRun; }

static void WriteKept(uint32_t at, uint32_t& next) {
    KeptFile kept;
    HeapRead(Memory, at, &kept, (uint16_t)KeptBytes);
    next = kept.next;
    SearchRecord found = {};
    found.attribute = kept.attribute;
    found.dateTime = kept.dateTime;
    found.size = kept.size;
    found.sizeHigh = kept.sizeHigh;
    found.name.length = kept.nameLength;
    HeapRead(Memory, at + KeptBytes, found.name.chars, kept.nameLength);
    ShortString dir;
    HeapRead(Memory, kept.dir + 1, &dir.length, 1);
    HeapRead(Memory, kept.dir + 2, dir.chars, dir.length);
    WriteFileEntry(dir, found);
}

void WriteKeptRuns() {
    for (int32_t run = LeadRun + 1; run <= LastRun; run++) {
        for (uint32_t at = LoadChain(run).first; at != 0;) WriteKept(at, at);
        EndLine();
    }
}
