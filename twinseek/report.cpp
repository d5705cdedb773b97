// The run report. Only stamps are kept in memory, so each run is listed by
// walking its devices again from the root.
#include "twinseek/report.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/scan.h"
#include "twinseek/tables.h"

static void AppendTwoDigits(ShortString& text, uint32_t value) {
    if (value < 10) AppendChar(text, '0');
    AppendNumber(text, (int32_t)value);
}

ShortString FileStampText(uint32_t time) {
    uint32_t year = 1980 + (time >> 25);
    uint32_t month = (time >> 21) & 0x0F;
    uint32_t day = (time >> 16) & 0x1F;
    uint32_t hour = (time >> 11) & 0x1F;
    uint32_t minute = (time >> 5) & 0x3F;
    uint32_t second = (time & 0x1F) * 2;
    ShortString digits;
    Clear(digits);
    AppendNumber(digits, (int32_t)year);
    ShortString text;
    Clear(text);
    AppendTwoDigits(text, day);
    Append(text, "-");
    AppendTwoDigits(text, month);
    Append(text, "-");
    AppendChar(text, (char)CharAt(digits, 3));
    AppendChar(text, (char)CharAt(digits, 4));
    Append(text, " ");
    AppendTwoDigits(text, hour);
    Append(text, ":");
    AppendTwoDigits(text, minute);
    Append(text, ":");
    AppendTwoDigits(text, second);
    return text;
}

static void WriteFileEntry(const ShortString& dir, const SearchRecord& found) {
    Put(dir);
    Put(found.name);
    EndStep();
    if ((found.attribute & AttrHidden) != 0) {
        Put(" h");
        EndStep();
    }
    if ((found.attribute & AttrReadOnly) != 0) {
        Put(" r");
        EndStep();
    }
    if ((found.attribute & AttrSystem) != 0) {
        Put(" s");
        EndStep();
    }
    EndLine();
    Put(" ");
    PutSize(found.sizeHigh, (uint32_t)found.size);
    Put(" ");
    Put(FileStampText(found.dateTime));
    EndLine();
}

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
        if (size)
            ListRunFilesBySize(path, mask, stamp);
        else
            ListRunFiles(path, mask, stamp);
    }
}

void ListRunFiles(ShortString dir, ShortString mask, FileStamp stamp) {
    StackCheck((uint16_t)(2 * sizeof(ShortString) + sizeof(FileStamp) + 64));
    ListMatches(dir, mask, stamp, false);
}

void ListRunFilesBySize(ShortString dir, ShortString mask, FileStamp stamp) {
    StackCheck((uint16_t)(2 * sizeof(ShortString) + sizeof(FileStamp) + 64));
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
