// DETECT.EXE, for bench/dos.sh: times the detection of multiples over a full
// FileTable, 8191 stamps with three runs of two among them, first with the
// memory to sort (as TWINSEEK finds it after its tables), then with that
// memory taken, when the detection compares in place.
#include "common/clock.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "twinseek/finder.h"
#include "twinseek/multiples.h"
#include "twinseek/run_index.h"
#include "twinseek/tables.h"

HeapBlock FileTable = {};
HeapBlock RunTable = {};
int32_t RunCount = 0;

static void TimeDetection(const char* label) {
    double start = SecondsSinceMidnight();
    FindMultiples(FileTableEntries, RunCount);
    ReleaseRunIndex();
    EndLine();
    Put(label);
    Put(": ");
    PutNumber(RunCount);
    Put(" runs in ");
    EndStep();
    WriteElapsed(start);
    EndLine();
}

void ProgramMain() {
    ReserveTables();
    for (int32_t i = 1; i <= FileTableEntries; i++) {
        int32_t size = i <= FileTableEntries - 6 ? 10000 + i : (i - (FileTableEntries - 6) + 1) / 2;
        StoreStamp(FileTable, i, FileStamp{size, 0x2B410000u});
    }
    TimeDetection("sorted");
    HeapBlock spare = HeapReserve(LargestFreeBlock());
    TimeDetection("in place");
    HeapRelease(spare);
    ReleaseTables();
    Halt(0);
}
