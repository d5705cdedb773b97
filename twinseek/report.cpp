// The run report. Only stamps are kept in memory, so each run is listed by
// walking its devices again from the root.
#include "twinseek/report.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/file_entry.h"
#include "twinseek/scan.h"
#include "twinseek/tables.h"

// The walk of the disk scan; size alone decides a match when size is set.
static void ListMatches(const ShortString& dir, const ShortString& mask, const FileStamp& stamp,
                        bool size) {
    StackCheck((uint16_t)(sizeof(SearchRecord) + sizeof(ShortString) + 64));
    SearchRecord found;
    ShortString path;

    Store(path, dir);
    Append(path, mask);
    for (uint16_t code = FindFirst(path, AttrAny, found); code == 0; code = FindNext(found)) {
        if ((found.attribute & (AttrDirectory | AttrVolume)) != 0) continue;
        if (found.size != stamp.Size) continue;
        if (!size && found.dateTime != stamp.DateTime) continue;
        WriteFileEntry(dir, found);
    }

    Store(path, dir);
    Append(path, "*.*");
    for (uint16_t code = FindFirst(path, AttrDirectory, found); code == 0; code = FindNext(found)) {
        if (!EntersDirectory(dir, found)) continue;
        Store(path, dir);
        Append(path, found.name);
        Append(path, "\\");
        ListMatches(path, mask, stamp, size);
    }
}

void ListRunFiles(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    ListMatches(dir, mask, stamp, false);
}

void ListRunFilesBySize(const ShortString& dir, const ShortString& mask, const FileStamp& stamp) {
    ListMatches(dir, mask, stamp, true);
}

// One run's files on one device, by the listing that the switches chose.
static void ListRun(const ShortString& device, const FileStamp& stamp) {
    if (SizeOnly)
        ListRunFilesBySize(device, Literal("*.*"), stamp);
    else
        ListRunFiles(device, Literal("*.*"), stamp);
}

void ReportRuns(int32_t count) {
    for (int32_t i = 1; i <= count; i++) {
        FileStamp stamp = LoadStamp(RunTable, i);
        ListRun(FirstDevice, stamp);
        if (TwoDevices) ListRun(SecondDevice, stamp);
        EndLine();
    }
}
