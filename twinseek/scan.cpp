// The disk scan: the files of a directory first, then each subdirectory.
#include "twinseek/scan.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/finder.h"
#include "twinseek/tables.h"

static void RecordFile(const SearchRecord& found) {
    FileCount++;
    if (FileCount % 100 == 0) {
        Put(".");
        EndStep();
    }
    if (FileCount > FileTableEntries) {
        Beep();
        ReleaseTables();
        Put("OUT OF MEMORY, OVER ");
        PutNumber(FileTableEntries);
        Put(" FILES");
        EndLine();
        Halt(0);
    }
    FileStamp stamp;
    stamp.Size = found.size;
    stamp.DateTime = found.dateTime;
    StoreStamp(FileTable, FileCount, stamp);
}

void ScanDirectory(const ShortString& dir, const ShortString& mask) {
    StackCheck((uint16_t)(sizeof(SearchRecord) + sizeof(ShortString) + 64));
    SearchRecord found;
    ShortString path;

    Store(path, dir);
    Append(path, mask);
    for (uint16_t code = FindFirst(path, AttrAny, found); code == 0; code = FindNext(found)) {
        if ((found.attribute & (AttrDirectory | AttrVolume)) != 0) continue;
        RecordFile(found);
    }

    Store(path, dir);
    Append(path, "*.*");
    for (uint16_t code = FindFirst(path, AttrDirectory, found); code == 0; code = FindNext(found)) {
        if (!EntersDirectory(dir, found)) continue;
        Store(path, dir);
        Append(path, found.name);
        Append(path, "\\");
        ScanDirectory(path, mask);
    }
}
