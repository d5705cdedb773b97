// TWINSEEK: finds files on one or two drives that share size and date-time
// stamp (or, with /s, size alone) and lists every such run.
#include "common/banner.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/report_lines.h"
#include "platform/directory.h"
#include "platform/runtime.h"
#include "twinseek/command_line.h"
#include "twinseek/devices.h"
#include "twinseek/finder.h"
#include "twinseek/multiples.h"
#include "twinseek/report.h"
#include "twinseek/scan.h"
#include "twinseek/tables.h"

// Holds the state that the stages share and runs them in order: arguments, scan, detection,
// report, summary. The scan fills FileTable and FileCount, the detection turns them into runs and
// sets RunCount, and the report walks the same devices again to list the files.
ShortString FirstDevice = {};
ShortString SecondDevice = {};
int32_t FileCount = 0;
int32_t RunCount = 0;
HeapBlock FileTable = {};
HeapBlock RunTable = {};
bool SizeOnly = false;
bool TwoDevices = false;
bool HelpWanted = false;
double StartSeconds = 0;

static void WriteSummary() {
    Put(ReportCheckedText);
    PutNumber(FileCount);
    Put(ReportFilesText);
    EndStep();
    if (RunCount > 0) {
        Put(ReportFoundText);
        PutNumber(RunCount);
        Put(ReportRunsText);
        EndLine();
    } else {
        Put(ReportNoneText);
        Put(FirstDevice);
        EndStep();
        if (TwoDevices) {
            Put(ReportAndText);
            Put(SecondDevice);
            EndStep();
        }
        EndLine();
    }
    EndLine();
}

void ProgramMain() {
    StartSeconds = SecondsSinceMidnight();
    WatchDrives();
    WriteBanner(Literal(FinderBanner.Title), Literal(FinderBanner.Version), Literal(FinderBanner.ReleaseDate));
    Put(ContactLine());
    EndLine();

    ParseSwitches(SizeOnly, HelpWanted);
    ParseDeviceArgs(FirstDevice, SecondDevice, TwoDevices, HelpWanted);
    if (HelpWanted) {
        WriteHelp();
        Halt(0);
    }
    EndLine();

    ResolveDevice(FirstDevice);
    if (TwoDevices) ResolveDevice(SecondDevice);
    // The resolved texts are compared, before the tables are reserved, so this exit has nothing to
    // release.
    if (Equal(FirstDevice, SecondDevice)) {
        PutChar(ReportBell);
        Put("Same device twice ");
        Put(FirstDevice);
        Put(" ");
        Put(SecondDevice);
        EndLine();
        Halt(0);
    }

    // RecordFile counts a file before storing it, so the first becomes entry 1. The second
    // device's files continue the same numbering.
    FileCount = 0;
    ReserveTables();
    ScanDirectory(FirstDevice, Literal("*.*"));
    if (TwoDevices) ScanDirectory(SecondDevice, Literal("*.*"));
    if (SizeOnly)
        FindMultiplesBySize(FileCount, RunCount);
    else
        FindMultiples(FileCount, RunCount);
    // The scan prints a dot per 100 files and leaves the line open: 250 files leave two dots to
    // end, 99 leave none.
    if (FileCount >= 100) EndLine();

    // The report still reads stamps from RunTable, so the tables are released only after it.
    if (RunCount > 0) ReportRuns(RunCount);
    WriteSummary();
    ReleaseTables();

    WriteClosingLine(StartSeconds);
    Halt(0);
}
