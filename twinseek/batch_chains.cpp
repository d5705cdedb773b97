// A batch in chains, one per later run. A kept record holds the file's
// number, or once out of step its run, size and stamp (its run searched
// for), and points to its directory text, kept once for the files that
// follow it. The records follow each other in the order the walk met them: a
// directory text before the files kept from that directory, then the files.
#include "common/bytes.h"
#include "common/console.h"
#include "twinseek/batch_forms.h"
#include "twinseek/file_entry.h"
#include "twinseek/run_index.h"
#include "twinseek/tables.h"

// The first byte of a record tells its kind, with a file's attribute in its
// low six bits.
enum : uint8_t { DirText = 0x00, ScannedFile = 0x40, FoundFile = 0x80, KindBits = 0xC0 };
static const uint32_t KindAt = 0;
// A directory text: the kind, then the text.
enum : uint32_t { TextAt = 1 };
// A file, scanned or found: the kind, the run's next kept file (0 at its
// end), its directory text's record, then its FileTable number when it is
// the scan's file of that number, or its run when it was met out of step.
enum : uint32_t { NextAt = 1, DirAt = 5, NumberAt = 9, FileHeadBytes = 11 };
// After the head, a scanned file holds its name.
static const uint32_t ScannedNameAt = 11;
// A found file holds its stamp, its size and the size's high half, then its
// name.
enum : uint32_t { DateTimeAt = 11, SizeAt = 15, SizeHighAt = 19, FoundNameAt = 23 };

// What the plan counts per kept file: a scanned file with an 8.3 name.
static const uint32_t PlannedFileBytes = ScannedNameAt + 13;
// Per later run of a batch: the first and the last of its kept files.
struct Chain {
    uint32_t first, last;
};

// Records on their way, off the walk's stack.
static uint8_t Record[FoundNameAt + 1 + 255];
static uint8_t Moving[2 + 255];

void PlanChains(int32_t first) {
    uint32_t files;
    int32_t later = PlanRuns(first, Batch.end, sizeof(Chain), PlannedFileBytes, files);
    Batch.lastRun = first + later;
    Batch.keptAt = Batch.freeAt = (uint32_t)later * sizeof(Chain);
    ZeroBytes(Batch.memory, 0, Batch.keptAt);
}

static uint32_t ChainPlace(int32_t run) { return (uint32_t)(run - Batch.leadRun - 1) * sizeof(Chain); }

static Chain LoadChain(int32_t run) {
    Chain chain;
    HeapRead(Batch.memory, ChainPlace(run), &chain, sizeof(Chain));
    return chain;
}

static void StoreChain(int32_t run, const Chain& chain) {
    HeapWrite(Batch.memory, ChainPlace(run), &chain, sizeof(Chain));
}

// Appends the kept file at to its run's chain.
static void Link(int32_t run, uint32_t at) {
    Chain chain = LoadChain(run);
    if (chain.first == 0) {
        chain.first = at;
    } else {
        uint8_t next[4];
        Store32(next, at);
        HeapWrite(Batch.memory, chain.last + NextAt, next, sizeof(next));
    }
    chain.last = at;
    StoreChain(run, chain);
}

// The record at, read into Record: its length, and the file's run.
static uint32_t ReadRecord(uint32_t at, int32_t& run) {
    HeapRead(Batch.memory, at, Record, 2);
    if ((Record[KindAt] & KindBits) == DirText) {
        HeapRead(Batch.memory, at, Record, (uint16_t)(2u + Record[TextAt]));
        run = 0;
        return 2u + Record[TextAt];
    }
    uint32_t nameAt = (Record[KindAt] & KindBits) == ScannedFile ? ScannedNameAt : FoundNameAt;
    HeapRead(Batch.memory, at, Record, (uint16_t)(nameAt + 1));
    uint32_t bytes = nameAt + 1 + Record[nameAt];
    HeapRead(Batch.memory, at, Record, (uint16_t)bytes);
    run = nameAt == ScannedNameAt ? RunOfEntry(Load16(Record + NumberAt)) : Load16(Record + NumberAt);
    return bytes;
}

// Closes the gaps that the runs past the last leave, in one pass from the
// start: a directory text moves down with the first file still kept after
// it, and the chains are made again in the same order.
static void DropLaterRuns() {
    ZeroBytes(Batch.memory, 0, Batch.keptAt);
    uint32_t to = Batch.keptAt, dirAt = 0, pendingDir = 0;
    for (uint32_t from = Batch.keptAt; from < Batch.freeAt;) {
        int32_t run;
        uint32_t bytes = ReadRecord(from, run);
        if (run == 0) {
            pendingDir = from;
        } else if (run <= Batch.lastRun) {
            if (pendingDir != 0) {
                uint8_t length;
                HeapRead(Batch.memory, pendingDir + TextAt, &length, 1);
                HeapRead(Batch.memory, pendingDir, Moving, (uint16_t)(2u + length));
                HeapWrite(Batch.memory, to, Moving, (uint16_t)(2u + length));
                dirAt = to;
                to += 2u + length;
                pendingDir = 0;
            }
            Store32(Record + NextAt, 0);
            Store32(Record + DirAt, dirAt);
            HeapWrite(Batch.memory, to, Record, (uint16_t)bytes);
            Link(run, to);
            to += bytes;
        }
        from += bytes;
    }
    Batch.freeAt = to;
    Batch.keptDirAt = 0;
}

// The batch ends before run, which the memory cannot hold with the runs
// before it.
static void EndBatchBefore(int32_t run) {
    Batch.lastRun = run - 1;
    DropLaterRuns();
}

void KeepInChain(int32_t run, const ShortString& dir, const SearchRecord& found) {
    uint32_t dirBytes = IsKeptDir(dir) ? 0u : 2u + dir.length;
    bool scanned = Batch.inStep && found.sizeHigh == 0;
    uint32_t nameAt = scanned ? ScannedNameAt : FoundNameAt;
    uint32_t fileBytes = nameAt + 1 + found.name.length;
    if (Batch.end - Batch.freeAt < dirBytes + fileBytes) {
        EndBatchBefore(run);
        return;
    }
    if (dirBytes != 0) {
        Batch.keptDirAt = Batch.freeAt;
        Store(Batch.keptDir, dir);
        uint8_t kind = DirText;
        HeapWrite(Batch.memory, Batch.freeAt + KindAt, &kind, 1);
        StoreKeptText(Batch.freeAt + TextAt, dir);
        Batch.freeAt += dirBytes;
    }
    Record[KindAt] = (uint8_t)((scanned ? ScannedFile : FoundFile) | (found.attribute & ~KindBits));
    Store32(Record + NextAt, 0);
    Store32(Record + DirAt, Batch.keptDirAt);
    Store16(Record + NumberAt, (uint16_t)(scanned ? Batch.position : run));
    if (!scanned) {
        Store32(Record + DateTimeAt, found.dateTime);
        Store32(Record + SizeAt, (uint32_t)found.size);
        Store32(Record + SizeHighAt, found.sizeHigh);
    }
    StoreKeptName(Record + nameAt, found.name);
    uint32_t at = Batch.freeAt;
    HeapWrite(Batch.memory, at, Record, (uint16_t)fileBytes);
    Batch.freeAt += fileBytes;
    Link(run, at);
}

// Writes the kept file at; next becomes the one after it in its chain.
static void WriteKept(uint32_t at, uint32_t& next) {
    int32_t run;
    ReadRecord(at, run);
    next = Load32(Record + NextAt);
    uint8_t attribute = (uint8_t)(Record[KindAt] & ~KindBits);
    SearchRecord found;
    if ((Record[KindAt] & KindBits) == ScannedFile) {
        LoadKeptFile(attribute, LoadStamp(FileTable, Load16(Record + NumberAt)), 0, Record + ScannedNameAt, found);
    } else {
        FileStamp stamp{(int32_t)Load32(Record + SizeAt), Load32(Record + DateTimeAt)};
        LoadKeptFile(attribute, stamp, Load32(Record + SizeHighAt), Record + FoundNameAt, found);
    }
    ShortString dir;
    LoadKeptText(Load32(Record + DirAt) + TextAt, dir);
    WriteFileEntry(dir, found);
}

void WriteChainedRuns() {
    for (int32_t run = Batch.leadRun + 1; run <= Batch.lastRun; run++) {
        for (uint32_t at = LoadChain(run).first; at != 0;) WriteKept(at, at);
        EndLine();
    }
}
