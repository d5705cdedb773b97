// Entries grow from the start of the block, their offsets from its end:
//
//   entry: verdict (1), group (2), size low (4), size high (4), length of
//          the path line (2), length of the path found (1), whether that
//          path is stored (1), the path line, the path found if stored
//   at the end: one tail per entry, the first entry's last: its offset
//          (4), then the two numbers of the group of the same number while
//          the run is compared, its first entry (2) and its count of files
//          (2); a run has no more groups than files, so the table always
//          has room; before that, the digest of the entry's file's
//          identity (4)
//
// A run checked in parts (twincheck/run_parts.cpp) keeps after the notes,
// for each file of the run, its verdict (1), group (2) and the digest of
// its identity (4), then the group
// table, for each group it can have its two numbers (4) and the size of its
// files (8); the entries of its groups' first files and of the part being
// compared come after them.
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
static uint32_t Places;     // in a run checked in parts: its files' verdicts
static uint32_t Groups;     // ... and its group table; 0 otherwise
static const uint32_t GroupStride = 4 + 8;
static const uint32_t PlaceStride = 3 + 4;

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
    Groups = 0;
}

bool BeginParts(uint16_t files) {
    uint32_t tables = (PlaceStride + GroupStride) * (uint32_t)files;
    // Room for the tables and for one entry of the longest path besides.
    if (RunBlock.size - Notes < tables + EntryText + ReportLineMost + 255 + TailBytes) return false;
    Places = Notes;
    Groups = Places + PlaceStride * (uint32_t)files;
    Used = Notes + tables;
    Count = 0;
    return true;
}

void SavePlace(uint16_t place, uint8_t verdict, uint16_t group) {
    uint8_t at[3] = {verdict, (uint8_t)group, (uint8_t)(group >> 8)};
    HeapWrite(RunBlock, Places + PlaceStride * (uint32_t)place, at, 3);
}

RunFile LoadPlace(uint16_t place) {
    uint8_t at[3];
    HeapRead(RunBlock, Places + PlaceStride * (uint32_t)place, at, 3);
    RunFile file = {at[0], Load16(at + 1), 0, 0};
    return file;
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

static uint32_t GroupAt(uint16_t group) {
    return Groups != 0 ? Groups + GroupStride * (uint32_t)(group - 1) : IndexAt((uint16_t)(group - 1)) + 4;
}

void SaveGroupBytes(uint16_t group, uint32_t low, uint32_t high) {
    if (Groups == 0) return;
    uint8_t at[8];
    Store32(at, low);
    Store32(at + 4, high);
    HeapWrite(RunBlock, GroupAt(group) + 4, at, 8);
}

void LoadGroupBytes(uint16_t group, uint32_t& low, uint32_t& high) {
    uint8_t at[8];
    HeapRead(RunBlock, GroupAt(group) + 4, at, 8);
    low = Load32(at);
    high = Load32(at + 4);
}

static uint16_t LoadGroupValue(uint16_t group, uint16_t which) {
    uint8_t at[2];
    HeapRead(RunBlock, GroupAt(group) + which, at, 2);
    return Load16(at);
}

static void SaveGroupValue(uint16_t group, uint16_t which, uint16_t value) {
    uint8_t at[2];
    Store16(at, value);
    HeapWrite(RunBlock, GroupAt(group) + which, at, 2);
}

void KeepGroupFirsts(uint16_t from) {
    uint8_t entry[EntryText + ReportLineMost + 255];
    uint16_t kept = from;
    uint32_t to = from < Count ? EntryAt(from) : Used;
    for (uint16_t i = from; i < Count; i++) {
        uint32_t at = EntryAt(i);
        HeapRead(RunBlock, at, entry, EntryText);
        uint16_t group = Load16(entry + EntryGroup);
        if (group == 0 || LoadGroupFirst(group) != i) continue;
        uint16_t length = (uint16_t)(EntryText + Load16(entry + EntryLineLength) +
                                     (entry[EntryPathStored] != 0 ? entry[EntryPathLength] : 0));
        HeapRead(RunBlock, at, entry, length);
        HeapWrite(RunBlock, to, entry, length);
        uint8_t offset[4];
        Store32(offset, to);
        HeapWrite(RunBlock, IndexAt(kept), offset, 4);
        SaveGroupFirst(group, kept);
        to += length;
        kept++;
    }
    Used = to;
    Count = kept;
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

// A digest lies in the entry's tail, from the block's end down; in a run
// checked in parts, by the file's place, upwards.
static uint32_t IdentityAt(uint16_t at) { return Groups != 0 ? Places + PlaceStride * (uint32_t)at + 3 : IndexAt(at) + 4; }

void LoadIdentities(uint16_t from, uint16_t count, uint32_t* digests) {
    uint8_t at[TailBytes * 32];
    uint16_t stride = (uint16_t)(Groups != 0 ? PlaceStride : TailBytes);
    while (count > 0) {
        uint16_t n = count < 32 ? count : 32;
        HeapRead(RunBlock, IdentityAt(Groups != 0 ? from : (uint16_t)(from + n - 1)), at, (uint16_t)(stride * (n - 1) + 4));
        for (uint16_t i = 0; i < n; i++) digests[i] = Load32(at + stride * (Groups != 0 ? i : n - 1 - i));
        digests += n;
        from = (uint16_t)(from + n);
        count = (uint16_t)(count - n);
    }
}

void SaveIdentity(uint16_t at, uint32_t digest) {
    uint8_t bytes[4];
    Store32(bytes, digest);
    HeapWrite(RunBlock, IdentityAt(at), bytes, 4);
}
