// Entries grow from the start of the block, their offsets from its end:
//
//   entry: verdict (1), group (2), size low (4), size high (4), length of
//          the path line (2), length of the path found (1), whether that
//          path is stored (1), the path line, the path found if stored
//   at the end: one tail per entry, the first entry's last: its offset
//          (4), then the two numbers of the group of the same number while
//          the run is compared, its first entry (2) and its count of files
//          (2); a run has no more groups than files, so the table always
//          has room
#include "twincheck/run_store.h"
#include "common/bytes.h"
#include "common/console.h"
#include "platform/heap.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"

enum {
    EntryVerdict = 0,
    EntryGroup = 1,
    EntrySizeLow = 3,
    EntrySizeHigh = 7,
    EntryLineLength = 11,
    EntryPathLength = 13,
    EntryPathStored = 14,
    EntryText = 15,
};

// Less than this free, and the program does not start on its runs.
static const uint32_t StoreLeast = 4096;
static const uint32_t TailBytes = 4 + 4;

static HeapBlock RunBlock;
static uint32_t Notes;      // bytes of notes that outlive their runs, at the start
static uint32_t Used;       // bytes of notes and entries
static uint16_t Count;      // entries

void ReserveRunStore() {
    uint32_t free = LargestFreeBlock();
    if (free < StoreLeast) {
        PutChar(Bell);
        Put("OUT OF MEMORY, ");
        PutUnsigned(free);
        Put(" BYTES FREE");
        EndLine();
        Halt(StatusNoReport);
    }
    RunBlock = HeapReserve(free);
}

void ReleaseRunStore() { HeapRelease(RunBlock); }

void BeginRun() {
    Used = Notes;
    Count = 0;
}

uint16_t RunFileCount() { return Count; }

static uint32_t IndexAt(uint16_t index) { return RunBlock.size - TailBytes * ((uint32_t)index + 1); }

static uint32_t EntryAt(uint16_t index) {
    uint8_t at[4];
    HeapRead(RunBlock, IndexAt(index), at, 4);
    return Load32(at);
}

bool AddRunFile(const ReportLine& line, const RunFile& file, const ShortString& found) {
    bool stored = found.length > line.length;
    for (int i = 0; i < found.length && !stored; i++) stored = found.chars[i] != line.chars[i];
    uint32_t need = EntryText + line.length + (stored ? found.length : 0) + TailBytes;
    if (Count == 0xFFFF || RunBlock.size - TailBytes * (uint32_t)Count - Used < need) return false;
    uint8_t head[EntryText];
    head[EntryVerdict] = file.verdict;
    Store16(head + EntryGroup, file.group);
    Store32(head + EntrySizeLow, file.sizeLow);
    Store32(head + EntrySizeHigh, file.sizeHigh);
    Store16(head + EntryLineLength, line.length);
    head[EntryPathLength] = found.length;
    head[EntryPathStored] = stored ? 1 : 0;
    HeapWrite(RunBlock, Used, head, EntryText);
    HeapWrite(RunBlock, Used + EntryText, line.chars, line.length);
    if (stored) HeapWrite(RunBlock, Used + EntryText + line.length, found.chars, found.length);
    uint8_t at[4];
    Store32(at, Used);
    HeapWrite(RunBlock, IndexAt(Count), at, 4);
    Used += need - TailBytes;
    Count++;
    return true;
}

RunFile LoadRunFile(uint16_t index) {
    uint8_t head[EntryText];
    HeapRead(RunBlock, EntryAt(index), head, EntryText);
    RunFile file;
    file.verdict = head[EntryVerdict];
    file.group = Load16(head + EntryGroup);
    file.sizeLow = Load32(head + EntrySizeLow);
    file.sizeHigh = Load32(head + EntrySizeHigh);
    return file;
}

void SaveRunFile(uint16_t index, const RunFile& file) {
    uint8_t head[EntrySizeLow];
    head[EntryVerdict] = file.verdict;
    Store16(head + EntryGroup, file.group);
    HeapWrite(RunBlock, EntryAt(index), head, EntrySizeLow);
}

void LoadRunLine(uint16_t index, ReportLine& line) {
    uint32_t at = EntryAt(index);
    uint8_t length[2];
    HeapRead(RunBlock, at + EntryLineLength, length, 2);
    line.length = Load16(length);
    HeapRead(RunBlock, at + EntryText, line.chars, line.length);
}

void LoadRunPath(uint16_t index, ShortString& path) {
    uint32_t at = EntryAt(index);
    uint8_t head[EntryText];
    HeapRead(RunBlock, at, head, EntryText);
    path.length = head[EntryPathLength];
    uint32_t from = at + EntryText;
    if (head[EntryPathStored] != 0) from += Load16(head + EntryLineLength);
    HeapRead(RunBlock, from, path.chars, path.length);
}

static uint16_t LoadGroupValue(uint16_t group, uint16_t which) {
    uint8_t at[2];
    HeapRead(RunBlock, IndexAt((uint16_t)(group - 1)) + 4 + which, at, 2);
    return Load16(at);
}

static void SaveGroupValue(uint16_t group, uint16_t which, uint16_t value) {
    uint8_t at[2];
    Store16(at, value);
    HeapWrite(RunBlock, IndexAt((uint16_t)(group - 1)) + 4 + which, at, 2);
}

uint16_t LoadGroupFirst(uint16_t group) { return LoadGroupValue(group, 0); }
void SaveGroupFirst(uint16_t group, uint16_t index) { SaveGroupValue(group, 0, index); }
uint16_t LoadGroupSize(uint16_t group) { return LoadGroupValue(group, 2); }
void SaveGroupSize(uint16_t group, uint16_t count) { SaveGroupValue(group, 2, count); }

uint32_t NoteBytes() { return Notes; }

void NoteOverEntry(uint16_t index, const void* note, uint16_t count) {
    uint32_t end = index + 1 < Count ? EntryAt((uint16_t)(index + 1)) : Used;
    if (index >= Count || Notes + count > end) RuntimeError(204);
    HeapWrite(RunBlock, Notes, note, count);
    Notes += count;
}

void ReadNote(uint32_t at, void* to, uint16_t count) { HeapRead(RunBlock, at, to, count); }
