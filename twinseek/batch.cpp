// The report's batches. The index (run_index.h) gives each FileTable entry's
// run; the batch's memory block holds the kept files of the batch at hand,
// and at its end the walk's subdirectory names.
//
// The walk follows the scan's order, so while every file it meets is the
// scan's file of that number (the walk is in step), that number tells its
// run, size and stamp, and the files a batch keeps are known before the
// walk: each later run gets a slot per file, side by side in run order, and
// a file goes in the next slot of its run. A slot holds the file's flags,
// number and name; the directory texts lie apart, each found by the number
// of the first file kept from it.
//
// A drive changed since the scan breaks the step, and a name longer than any
// the scan met fits no slot: the batch is given up at its first run, and
// from there batches keep their files in chains, one per later run. A kept
// record holds the file's number, or once out of step its run, size and
// stamp (its run searched for), and points to its directory text, kept once
// for the files that follow it. Every walk goes to the drive's end, so a
// file that appeared after the scan is listed with its run, as a walk per
// run would list it.
#include "twinseek/batch.h"
#include "common/bytes.h"
#include "common/console.h"
#include "twinseek/file_entry.h"
#include "twinseek/run_index.h"
#include "twinseek/scan.h"
#include "twinseek/sorted_keys.h"
#include "twinseek/tables.h"
#include "twinseek/walk.h"

// The kept records follow each other in the order the walk met them: a
// directory text before the files kept from that directory, then the files.
// The first byte tells the kind, with a file's attribute in its low six bits.
enum : uint8_t { DirText = 0x00, ScannedFile = 0x40, FoundFile = 0x80, KindBits = 0xC0 };

// Byte offsets in a record. A directory text: the kind, then the text (its
// length and characters). A scanned file, the scan's file of its number:
// the kind, the run's next kept file (0 at its end), its directory text's
// record, its FileTable number, its name. A found file, met out of step:
// the same with its run for the number, then its stamp, size and the size's
// high half before its name.
enum : uint32_t {
    KindAt = 0,
    TextAt = 1,
    NextAt = 1,
    DirAt = 5,
    NumberAt = 9,
    ScannedNameAt = 11,
    DateTimeAt = 11,
    SizeAt = 15,
    SizeHighAt = 19,
    FoundNameAt = 23,
};

// What the plan counts per kept file in a chain: a scanned file with an 8.3
// name.
static const uint32_t PlannedFileBytes = ScannedNameAt + 13;

// Byte offsets in a slot: the attribute (with SlotFilled once it holds a
// file), the name's length, the file's FileTable number, the name.
enum : uint32_t { SlotAttributeAt = 0, SlotLengthAt = 1, SlotNumberAt = 2, SlotNameAt = 4 };
static const uint8_t SlotFilled = 0x80;
// Slots are for names of 8.3 at most; longer ones are kept in chains.
static const uint32_t SlotNameMost = 12;
// A directory entry of a slotted batch, from the batch's end down: the
// FileTable number of its first kept file, where its text lies.
enum : uint32_t { EntryNumberAt = 0, EntryTextAt = 2, EntryBytes = 6 };
// Per later run of a batch: the first and the last of its kept files.
struct Chain {
    uint32_t first, last;
};
// Less than this left for a batch, and each run gets a walk of its own.
static const uint32_t LeastBatchBytes = 64;

static HeapBlock Memory;
static uint32_t BatchEnd;  // the names lie from here to the block's end
static int32_t Runs;
static bool BySize;

static bool SlotsWork;     // slotted batches are still worth planning
static bool Slotted;       // this batch keeps its files in slots
static uint32_t SlotBytes;
static uint32_t SlotsAt;   // after each later run's next slot number
static uint32_t EntriesAt; // the lowest directory entry

static FileStamp Lead;  // the batch's first run, written as it is found
static int32_t LeadRun, LastRun;
static uint32_t KeptAt;     // where the kept records begin, after the chains
static uint32_t FreeAt;     // the first byte not yet used
static int32_t Position;    // the files this walk has met
static bool InStep;         // each of them the scan's file of that number
static uint32_t KeptDirAt;  // the last directory text kept, 0 for none
static ShortString KeptDir;
// Records on their way, off the walk's stack.
static uint8_t Record[FoundNameAt + 1 + 255];
static uint8_t Moving[2 + 255];

static uint32_t ChainPlace(int32_t run) { return (uint32_t)(run - LeadRun - 1) * sizeof(Chain); }

static Chain LoadChain(int32_t run) {
    Chain chain;
    HeapRead(Memory, ChainPlace(run), &chain, sizeof(Chain));
    return chain;
}

static void StoreChain(int32_t run, const Chain& chain) { HeapWrite(Memory, ChainPlace(run), &chain, sizeof(Chain)); }

// The names of the walk get what they needed in the scan, up to a quarter.
bool StartBatches(int32_t count) {
    if (count < 1) return false;
    if (!HaveRunIndex() && !BuildRunIndex(FileCount, count, SizeOnly)) return false;
    uint32_t free = LargestFreeBlock();
    uint32_t names = NameMemoryWanted() < free / 4 ? NameMemoryWanted() : free / 4;
    if (free - names < LeastBatchBytes) {
        ReleaseRunIndex();
        return false;
    }
    Memory = HeapReserve(free);
    BatchEnd = free - names;
    LendNameMemory(Memory, BatchEnd, names);
    Runs = count;
    BySize = SizeOnly;
    SlotsWork = LongestFileName() <= SlotNameMost;
    SlotBytes = SlotNameAt + LongestFileName();
    return true;
}

void EndBatches() {
    TakeBackNameMemory();
    HeapRelease(Memory);
    ReleaseRunIndex();
}

// The files of each of the counted runs after first, as if the walk stays
// in step, into 16-bit counts from the block's start.
static void CountFiles(int32_t first, int32_t counted) {
    ZeroBytes(Memory, 0, (uint32_t)counted * 2);
    for (int32_t entry = 1; entry <= FileCount; entry++) {
        int32_t run = RunOfEntry(entry);
        if (run <= first || run > first + counted) continue;
        uint16_t n;
        HeapRead(Memory, (uint32_t)(run - first - 1) * 2, &n, 2);
        n++;
        HeapWrite(Memory, (uint32_t)(run - first - 1) * 2, &n, 2);
    }
}

static uint16_t LoadCount(int32_t k) {
    uint16_t n;
    HeapRead(Memory, (uint32_t)k * 2, &n, 2);
    return n;
}

static void StoreCount(int32_t k, uint32_t n) {
    uint16_t value = (uint16_t)n;
    HeapWrite(Memory, (uint32_t)k * 2, &value, 2);
}

// As many runs after first as their files fit, counted from the index; the
// counts lie where the chains, or the next slot numbers, go next. A batch is
// slotted when the texts of the directories the scan found files in take at
// most half the memory, and leaves room for them.
void PlanBatch(int32_t first) {
    Lead = LoadStamp(RunTable, first);
    LeadRun = first;
    Position = 0;
    InStep = true;
    KeptDirAt = 0;
    uint32_t dirs, bytes;
    DirectoriesWithFiles(dirs, bytes);
    uint32_t texts = dirs * EntryBytes + bytes;
    Slotted = SlotsWork && texts <= BatchEnd / 2;
    uint32_t perRun = Slotted ? 2 : sizeof(Chain), perFile = Slotted ? SlotBytes : PlannedFileBytes;
    uint32_t room = Slotted ? BatchEnd - texts : BatchEnd;
    int32_t counted = Runs - first;
    uint32_t most = room / (perRun + perFile);
    if ((uint32_t)counted > most) counted = (int32_t)most;
    CountFiles(first, counted);
    uint32_t used = 0, slots = 0;
    int32_t later = 0;
    for (; later < counted; later++) {
        uint32_t n = LoadCount(later), cost = perRun + n * perFile;
        if (used + cost > room) break;
        used += cost;
        if (Slotted) StoreCount(later, slots);  // the run's first slot
        slots += n;
    }
    LastRun = first + later;
    if (Slotted) {
        SlotsAt = (uint32_t)later * 2;
        KeptAt = FreeAt = SlotsAt + slots * SlotBytes;
        EntriesAt = BatchEnd;
        ZeroBytes(Memory, SlotsAt, FreeAt - SlotsAt);
    } else {
        KeptAt = FreeAt = (uint32_t)later * sizeof(Chain);
        ZeroBytes(Memory, 0, KeptAt);
    }
}

void PlanSingleRun(const FileStamp& stamp, bool size) {
    Lead = stamp;
    BySize = size;
    LeadRun = LastRun = 0;
    Position = 0;
    InStep = false;
}

// Appends the kept file at to its run's chain.
static void Link(int32_t run, uint32_t at) {
    Chain chain = LoadChain(run);
    if (chain.first == 0)
        chain.first = at;
    else
        HeapWrite(Memory, chain.last + NextAt, &at, sizeof(at));
    chain.last = at;
    StoreChain(run, chain);
}

// The record at, read into Record: its length, and the file's run.
static uint32_t ReadRecord(uint32_t at, int32_t& run) {
    HeapRead(Memory, at, Record, 2);
    if ((Record[KindAt] & KindBits) == DirText) {
        HeapRead(Memory, at, Record, (uint16_t)(2u + Record[TextAt]));
        run = 0;
        return 2u + Record[TextAt];
    }
    uint32_t nameAt = (Record[KindAt] & KindBits) == ScannedFile ? ScannedNameAt : FoundNameAt;
    HeapRead(Memory, at, Record, (uint16_t)(nameAt + 1));
    uint32_t bytes = nameAt + 1 + Record[nameAt];
    HeapRead(Memory, at, Record, (uint16_t)bytes);
    run = nameAt == ScannedNameAt ? RunOfEntry(Load16(Record + NumberAt)) : Load16(Record + NumberAt);
    return bytes;
}

// Closes the gaps that the runs past LastRun leave, in one pass from the
// start: a directory text moves down with the first file still kept after
// it, and the chains are made again in the same order.
static void DropLaterRuns() {
    ZeroBytes(Memory, 0, KeptAt);
    uint32_t to = KeptAt, dirAt = 0, pendingDir = 0;
    for (uint32_t from = KeptAt; from < FreeAt;) {
        int32_t run;
        uint32_t bytes = ReadRecord(from, run);
        if (run == 0) {
            pendingDir = from;
        } else if (run <= LastRun) {
            if (pendingDir != 0) {
                uint8_t length;
                HeapRead(Memory, pendingDir + TextAt, &length, 1);
                HeapRead(Memory, pendingDir, Moving, (uint16_t)(2u + length));
                HeapWrite(Memory, to, Moving, (uint16_t)(2u + length));
                dirAt = to;
                to += 2u + length;
                pendingDir = 0;
            }
            Store32(Record + NextAt, 0);
            Store32(Record + DirAt, dirAt);
            HeapWrite(Memory, to, Record, (uint16_t)bytes);
            Link(run, to);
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
    bool scanned = InStep && found.sizeHigh == 0;
    uint32_t nameAt = scanned ? ScannedNameAt : FoundNameAt;
    uint32_t fileBytes = nameAt + 1 + found.name.length;
    if (BatchEnd - FreeAt < dirBytes + fileBytes) {
        EndBatchBefore(run);
        return;
    }
    if (dirBytes != 0) {
        KeptDirAt = FreeAt;
        Store(KeptDir, dir);
        uint8_t kind = DirText;
        HeapWrite(Memory, FreeAt + KindAt, &kind, 1);
        HeapWrite(Memory, FreeAt + TextAt, &dir, (uint16_t)(dirBytes - 1));
        FreeAt += dirBytes;
    }
    Record[KindAt] = (uint8_t)((scanned ? ScannedFile : FoundFile) | (found.attribute & ~KindBits));
    Store32(Record + NextAt, 0);
    Store32(Record + DirAt, KeptDirAt);
    Store16(Record + NumberAt, (uint16_t)(scanned ? Position : run));
    if (!scanned) {
        Store32(Record + DateTimeAt, found.dateTime);
        Store32(Record + SizeAt, (uint32_t)found.size);
        Store32(Record + SizeHighAt, found.sizeHigh);
    }
    Record[nameAt] = found.name.length;
    for (int i = 0; i < found.name.length; i++) Record[nameAt + 1 + i] = (uint8_t)found.name.chars[i];
    uint32_t at = FreeAt;
    HeapWrite(Memory, at, Record, (uint16_t)fileBytes);
    FreeAt += fileBytes;
    Link(run, at);
}

// Out of step, the slots no longer tell where a file goes (nor, with a drive
// changed, how many directory texts the batch keeps): the batch ends at its
// first run, and the later batches keep their files in chains.
static void GiveUpSlots() {
    LastRun = LeadRun;
    SlotsWork = false;
}

static void KeepInSlot(int32_t run, const ShortString& dir, const SearchRecord& found) {
    // A slot's size comes from the FileTable, which holds its low 32 bits
    // alone: a file past 4 GiB gives the slots up, as a long name does, and
    // a chain keeps it with its size whole.
    if (found.name.length > SlotBytes - SlotNameAt || found.sizeHigh != 0) {
        GiveUpSlots();
        return;
    }
    if (KeptDirAt == 0 || !Equal(dir, KeptDir)) {
        uint32_t bytes = 1u + dir.length;
        if (EntriesAt - FreeAt < bytes + EntryBytes) {
            // More directories than the scan found files in.
            GiveUpSlots();
            return;
        }
        HeapWrite(Memory, FreeAt, &dir, (uint16_t)bytes);
        EntriesAt -= EntryBytes;
        Store16(Record + EntryNumberAt, (uint16_t)Position);
        Store32(Record + EntryTextAt, FreeAt);
        HeapWrite(Memory, EntriesAt, Record, (uint16_t)EntryBytes);
        KeptDirAt = FreeAt;
        Store(KeptDir, dir);
        FreeAt += bytes;
    }
    int32_t k = run - LeadRun - 1;
    uint32_t slot = LoadCount(k);
    StoreCount(k, slot + 1);
    Record[SlotAttributeAt] = (uint8_t)(SlotFilled | (found.attribute & (AttrReadOnly | AttrHidden | AttrSystem)));
    Record[SlotLengthAt] = found.name.length;
    Store16(Record + SlotNumberAt, (uint16_t)Position);
    for (int i = 0; i < found.name.length; i++) Record[SlotNameAt + i] = (uint8_t)found.name.chars[i];
    HeapWrite(Memory, SlotsAt + slot * SlotBytes, Record, (uint16_t)(SlotNameAt + found.name.length));
}

void TakeFile(const ShortString& dir, const SearchRecord& found) {
    Position++;
    FileStamp stamp{found.size, found.dateTime};
    if (InStep) {
        FileStamp scanned = Position <= FileCount ? LoadStamp(FileTable, Position) : FileStamp{0, 0};
        InStep = Position <= FileCount && scanned.Size == stamp.Size && scanned.DateTime == stamp.DateTime;
        if (!InStep && Slotted) GiveUpSlots();
    }
    if (LastRun == LeadRun) {
        if (SameKey(stamp, Lead, BySize)) WriteFileEntry(dir, found);
    } else if (Slotted) {
        int32_t run = RunOfEntry(Position);
        if (run == LeadRun)
            WriteFileEntry(dir, found);
        else if (run > LeadRun && run <= LastRun)
            KeepInSlot(run, dir, found);
    } else {
        int32_t run = InStep ? RunOfEntry(Position) : RunOfStamp(stamp);
        if (run == LeadRun)
            WriteFileEntry(dir, found);
        else if (run > LeadRun && run <= LastRun)
            Keep(run, dir, found);
    }
}

int32_t BatchLastRun() { return LastRun; }

static void WriteKept(uint32_t at, uint32_t& next) {
    int32_t run;
    ReadRecord(at, run);
    next = Load32(Record + NextAt);
    SearchRecord found = {};
    found.attribute = (uint8_t)(Record[KindAt] & ~KindBits);
    uint32_t nameAt;
    if ((Record[KindAt] & KindBits) == ScannedFile) {
        FileStamp stamp = LoadStamp(FileTable, Load16(Record + NumberAt));
        found.dateTime = stamp.DateTime;
        found.size = stamp.Size;
        nameAt = ScannedNameAt;
    } else {
        found.dateTime = Load32(Record + DateTimeAt);
        found.size = (int32_t)Load32(Record + SizeAt);
        found.sizeHigh = Load32(Record + SizeHighAt);
        nameAt = FoundNameAt;
    }
    found.name.length = Record[nameAt];
    for (int i = 0; i < found.name.length; i++) found.name.chars[i] = (char)Record[nameAt + 1 + i];
    ShortString dir;
    uint32_t dirAt = Load32(Record + DirAt);
    HeapRead(Memory, dirAt + TextAt, &dir.length, 1);
    HeapRead(Memory, dirAt + TextAt + 1, dir.chars, dir.length);
    WriteFileEntry(dir, found);
}

// The text of the directory that the slotted file of number entry was
// kept from: the last entry whose first file is not after it.
static void LoadSlotDir(int32_t entry, ShortString& dir) {
    uint32_t low = 0, high = (BatchEnd - EntriesAt) / EntryBytes;  // entries in the order kept
    while (high - low > 1) {
        uint32_t middle = low + (high - low) / 2;
        HeapRead(Memory, BatchEnd - (middle + 1) * EntryBytes, Record, (uint16_t)EntryBytes);
        if (Load16(Record + EntryNumberAt) <= entry)
            low = middle;
        else
            high = middle;
    }
    HeapRead(Memory, BatchEnd - (low + 1) * EntryBytes, Record, (uint16_t)EntryBytes);
    uint32_t at = Load32(Record + EntryTextAt);
    HeapRead(Memory, at, &dir.length, 1);
    HeapRead(Memory, at + 1, dir.chars, dir.length);
}

static void WriteSlot(uint32_t slot) {
    HeapRead(Memory, SlotsAt + slot * SlotBytes, Record, (uint16_t)SlotBytes);
    if ((Record[SlotAttributeAt] & SlotFilled) == 0) return;  // its file was not met
    SearchRecord found = {};
    found.attribute = (uint8_t)(Record[SlotAttributeAt] & ~SlotFilled);
    int32_t entry = Load16(Record + SlotNumberAt);
    FileStamp stamp = LoadStamp(FileTable, entry);
    found.dateTime = stamp.DateTime;
    found.size = stamp.Size;
    found.name.length = Record[SlotLengthAt];
    for (int i = 0; i < found.name.length; i++) found.name.chars[i] = (char)Record[SlotNameAt + i];
    ShortString dir;
    LoadSlotDir(entry, dir);
    WriteFileEntry(dir, found);
}

void WriteKeptRuns() {
    if (Slotted) {
        // The counts again give each run's first slot.
        CountFiles(LeadRun, LastRun - LeadRun);
        uint32_t slot = 0;
        for (int32_t run = LeadRun + 1; run <= LastRun; run++) {
            uint32_t n = LoadCount(run - LeadRun - 1);
            for (uint32_t k = 0; k < n; k++) WriteSlot(slot + k);
            slot += n;
            EndLine();
        }
        return;
    }
    for (int32_t run = LeadRun + 1; run <= LastRun; run++) {
        for (uint32_t at = LoadChain(run).first; at != 0;) WriteKept(at, at);
        EndLine();
    }
}
