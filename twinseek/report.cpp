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

void ReportRuns(int32_t count) {
    if (count < 1) return;
    for (int32_t i = 1; i <= count; i++) {
        FileStamp stamp = LoadStamp(RunTable, i);
        if (SizeOnly)
            ListRunFilesBySize(FirstDevice, Literal("*.*"), stamp);
        else
            ListRunFiles(FirstDevice, Literal("*.*"), stamp);
        if (TwoDevices) {
            if (SizeOnly)
                ListRunFilesBySize(SecondDevice, Literal("*.*"), stamp);
            else
                ListRunFiles(SecondDevice, Literal("*.*"), stamp);
        }
        EndLine();
    }
}
