// The report's batches. The index (run_index.h) gives each FileTable entry's
// run; the batch's memory block holds the kept files of the batch at hand,
// and at its end the walk's subdirectory names.
//
// The walk follows the scan's order, so while every file it meets is the
// scan's file of that number (the walk is in step), that number tells its
// run, size and stamp, and the files a batch keeps are known before the
// walk: they go in slots (batch_slots.cpp). A drive changed since the scan
// breaks the step, and a name longer than any the scan met or a size past
// 4 GiB fits no slot: the batch is given up at its first run, and from there
// batches keep their files in chains (batch_chains.cpp). Every walk goes to
// the drive's end, so a file that appeared after the scan is listed with its
// run, as a walk per run would list it.
#include "twinseek/batch.h"
#include "twinseek/batch_forms.h"
#include "twinseek/file_entry.h"
#include "twinseek/run_index.h"
#include "twinseek/sorted_keys.h"
#include "twinseek/tables.h"
#include "twinseek/walk.h"

// Less than this left for a batch, and each run gets a walk of its own.
static const uint32_t LeastBatchBytes = 64;

BatchState Batch;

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
    Batch.memory = HeapReserve(free);
    Batch.end = free - names;
    LendNameMemory(Batch.memory, Batch.end, names);
    Batch.runs = count;
    Batch.bySize = SizeOnly;
    StartSlots();
    return true;
}

void EndBatches() {
    TakeBackNameMemory();
    HeapRelease(Batch.memory);
    ReleaseRunIndex();
}

void CountFiles(int32_t first, int32_t counted) {
    ZeroBytes(Batch.memory, 0, (uint32_t)counted * 2);
    for (int32_t entry = 1; entry <= FileCount; entry++) {
        int32_t run = RunOfEntry(entry);
        if (run <= first || run > first + counted) continue;
        StoreCount(run - first - 1, LoadCount(run - first - 1) + 1u);
    }
}

uint16_t LoadCount(int32_t k) {
    uint16_t n;
    HeapRead(Batch.memory, (uint32_t)k * 2, &n, 2);
    return n;
}

void StoreCount(int32_t k, uint32_t n) {
    uint16_t value = (uint16_t)n;
    HeapWrite(Batch.memory, (uint32_t)k * 2, &value, 2);
}

int32_t PlanRuns(int32_t first, uint32_t room, uint32_t perRun, uint32_t perFile, uint32_t& files) {
    int32_t counted = Batch.runs - first;
    uint32_t most = room / (perRun + perFile);
    if ((uint32_t)counted > most) counted = (int32_t)most;
    CountFiles(first, counted);
    uint32_t used = 0;
    files = 0;
    int32_t later = 0;
    for (; later < counted; later++) {
        uint32_t n = LoadCount(later), cost = perRun + n * perFile;
        if (used + cost > room) break;
        used += cost;
        StoreCount(later, files);
        files += n;
    }
    return later;
}

// As many runs after first as their files fit, counted from the index: in
// slots when they are worth it, else in chains.
void PlanBatch(int32_t first) {
    Batch.lead = LoadStamp(RunTable, first);
    Batch.leadRun = first;
    Batch.position = 0;
    Batch.inStep = true;
    Batch.keptDirAt = 0;
    if (!PlanSlots(first)) PlanChains(first);
}

void PlanSingleRun(const FileStamp& stamp, bool size) {
    Batch.lead = stamp;
    Batch.bySize = size;
    Batch.leadRun = Batch.lastRun = 0;
    Batch.position = 0;
    Batch.inStep = false;
}

bool IsKeptDir(const ShortString& dir) { return Batch.keptDirAt != 0 && Equal(dir, Batch.keptDir); }

void StoreKeptText(uint32_t at, const ShortString& text) {
    HeapWrite(Batch.memory, at, &text, (uint16_t)(1u + text.length));
}

void LoadKeptText(uint32_t at, ShortString& text) {
    HeapRead(Batch.memory, at, &text.length, 1);
    HeapRead(Batch.memory, at + 1, text.chars, text.length);
}

void StoreKeptName(uint8_t* at, const ShortString& name) {
    at[0] = name.length;
    for (int i = 0; i < name.length; i++) at[1 + i] = (uint8_t)name.chars[i];
}

// A kept file has no place in a search: its state is left as it was.
void LoadKeptFile(uint8_t attribute, const FileStamp& stamp, uint32_t sizeHigh, const uint8_t* name,
                  SearchRecord& found) {
    found.attribute = attribute;
    found.dateTime = stamp.DateTime;
    found.size = stamp.Size;
    found.sizeHigh = sizeHigh;
    found.name.length = name[0];
    for (int i = 0; i < found.name.length; i++) found.name.chars[i] = (char)name[1 + i];
}

void TakeFile(const ShortString& dir, const SearchRecord& found) {
    Batch.position++;
    FileStamp stamp{found.size, found.dateTime};
    if (Batch.inStep) {
        int32_t at = Batch.position;
        FileStamp scanned = at <= FileCount ? LoadStamp(FileTable, at) : FileStamp{0, 0};
        Batch.inStep = at <= FileCount && scanned.Size == stamp.Size && scanned.DateTime == stamp.DateTime;
        if (!Batch.inStep && Batch.slotted) GiveUpSlots();
    }
    if (Batch.lastRun == Batch.leadRun) {
        if (SameKey(stamp, Batch.lead, Batch.bySize)) WriteFileEntry(dir, found);
        return;
    }
    // A slotted batch is in step here: out of step it has no later runs.
    int32_t run = Batch.inStep ? RunOfEntry(Batch.position) : RunOfStamp(stamp);
    if (run == Batch.leadRun) {
        WriteFileEntry(dir, found);
    } else if (run > Batch.leadRun && run <= Batch.lastRun) {
        if (Batch.slotted)
            KeepInSlot(run, dir, found);
        else
            KeepInChain(run, dir, found);
    }
}

int32_t BatchLastRun() { return Batch.lastRun; }

void WriteKeptRuns() {
    if (Batch.slotted)
        WriteSlottedRuns();
    else
        WriteChainedRuns();
}
