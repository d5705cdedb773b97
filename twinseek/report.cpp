// The run report. Only stamps are kept of the scan, so the runs are listed by
// walking the devices again from the root: several runs per walk when the
// heap has memory left over for a batch, else one walk per run.
#include "twinseek/report.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/batch.h"
#include "twinseek/scan.h"
#include "twinseek/tables.h"

// The walk of the disk scan, handing each file to the batch. Its frames hold
// only the search record and the work text; the batch's state lies outside.
static void WalkRuns(const ShortString& dir, const ShortString& mask) {
    StackCheck((uint16_t)(sizeof(SearchRecord) + sizeof(ShortString) + 64));
    SearchRecord found;
    ShortString path;

    Store(path, dir);
    Append(path, mask);
    for (uint16_t code = FindFirst(path, AttrAny, found); code == 0; code = FindNext(found)) {
        if ((found.attribute & (AttrDirectory | AttrVolume)) != 0) continue;
        TakeFile(dir, found);
    }

    Store(path, dir);
    Append(path, "*.*");
    for (uint16_t code = FindFirst(path, AttrDirectory, found); code == 0; code = FindNext(found)) {
        if (!EntersDirectory(dir, found)) continue;
        Store(path, dir);
        Append(path, found.name);
        Append(path, "\\");
        WalkRuns(path, mask);
    }
}

void ListRunFiles(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    PlanSingleRun(stamp, false);
    WalkRuns(dir, mask);
}

void ListRunFilesBySize(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    PlanSingleRun(stamp, true);
    WalkRuns(dir, mask);
}

// One run's files on one device, by the listing that the switches chose.
static void ListRun(const ShortString& device, const FileStamp& stamp) {
    if (SizeOnly)
        ListRunFilesBySize(device, Literal("*.*"), stamp);
    else
        ListRunFiles(device, Literal("*.*"), stamp);
}

// Without memory to spare, one walk of each device per run.
static void ReportRunByRun(int32_t count) {
    for (int32_t i = 1; i <= count; i++) {
        FileStamp stamp = LoadStamp(RunTable, i);
        ListRun(FirstDevice, stamp);
        if (TwoDevices) ListRun(SecondDevice, stamp);
        EndLine();
    }
}

void ReportRuns(int32_t count) {
    if (count < 1) return;
    if (!StartBatches(count)) {
        ReportRunByRun(count);
        return;
    }
    for (int32_t first = 1; first <= count; first = BatchLastRun() + 1) {
        PlanBatch(first);
        WalkRuns(FirstDevice, Literal("*.*"));
        if (TwoDevices) WalkRuns(SecondDevice, Literal("*.*"));
        EndLine();
        WriteKeptRuns();
    }
    EndBatches();
}
