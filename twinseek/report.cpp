// The run report. Only stamps are kept of the scan, so the runs are listed by
// walking the devices again from the root: several runs per walk when the
// heap has memory left over for a batch, else one walk per run.
#include "twinseek/report.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/batch.h"
#include "twinseek/tables.h"
#include "twinseek/walk.h"

void ListRunFiles(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    PlanSingleRun(stamp, false);
    WalkTree(dir, mask, ReportFiles);
}

void ListRunFilesBySize(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    PlanSingleRun(stamp, true);
    WalkTree(dir, mask, ReportFiles);
}

// One run's files on one device, by the listing that the switches chose.
static void ListRun(const ShortString& device, const FileStamp& stamp) {
    if (SizeOnly)
        ListRunFilesBySize(device, Literal("*.*"), stamp);
    else
        ListRunFiles(device, Literal("*.*"), stamp);
}

// Without memory for a batch, one walk of each device per run; what memory
// there is keeps the walk's subdirectory names.
static void ReportRunByRun(int32_t count) {
    uint32_t free = LargestFreeBlock();
    uint32_t wanted = NameMemoryWanted() < free ? NameMemoryWanted() : free;
    HeapBlock names = wanted != 0 ? HeapReserve(wanted) : HeapBlock{0, 0};
    LendNameMemory(names, 0, names.size);
    for (int32_t i = 1; i <= count; i++) {
        FileStamp stamp = LoadStamp(RunTable, i);
        ListRun(FirstDevice, stamp);
        if (TwoDevices) ListRun(SecondDevice, stamp);
        EndLine();
    }
    TakeBackNameMemory();
    HeapRelease(names);
}

void ReportRuns(int32_t count) {
    if (count < 1) return;
    if (!StartBatches(count)) {
        ReportRunByRun(count);
        return;
    }
    for (int32_t first = 1; first <= count; first = BatchLastRun() + 1) {
        PlanBatch(first);
        WalkTree(FirstDevice, Literal("*.*"), ReportFiles);
        if (TwoDevices) WalkTree(SecondDevice, Literal("*.*"), ReportFiles);
        EndLine();
        WriteKeptRuns();
    }
    EndBatches();
}
