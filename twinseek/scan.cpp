// The disk scan: the files of a directory first, then each subdirectory.
#include "twinseek/scan.h"
#include "common/console.h"
#include "common/report_lines.h"
#include "platform/runtime.h"
#include "platform/search.h"
#include "twinseek/finder.h"
#include "twinseek/tables.h"
#include "twinseek/walk.h"

static uint8_t LongestName;

uint8_t LongestFileName() { return LongestName; }

void RecordFile(const SearchRecord& found) {
    if (found.name.length > LongestName) LongestName = found.name.length;
    FileCount++;
    if (FileCount % 100 == 0) {
        PutChar(ReportDot);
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

// The walk keeps its subdirectory names in what the heap has free, if any,
// for the length of the scan.
void ScanDirectory(const ShortString& dir, const ShortString& mask) {
    uint32_t free = LargestFreeBlock();
    HeapBlock names = free != 0 ? HeapReserve(free) : HeapBlock{0, 0};
    LendNameMemory(names, 0, names.size);
    WalkTree(dir, mask, ScanFiles);
    TakeBackNameMemory();
    HeapRelease(names);
}
