// TWINCHECK: reads a report of TWINSEEK and tells, run by run, which files
// really hold the same bytes.
#include "common/banner.h"
#include "common/clock.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"
#include "twincheck/command_line.h"
#include "twincheck/compare.h"
#include "twincheck/progress.h"
#include "twincheck/report_reader.h"
#include "twincheck/resolve.h"
#include "twincheck/run_store.h"
#include "twincheck/verdicts.h"

ShortString ReportName = {};
bool HelpWanted = false;
int32_t RunsChecked = 0;
int32_t RunsConfirmed = 0;
int32_t RunsGrouped = 0;
uint32_t SpareLow = 0;
uint32_t SpareHigh = 0;
double StartSeconds = 0;

// Reads one run of the report into the run store, finding each file on its
// drive as it comes; false at the summary line.
static bool ReadRun(int32_t number) {
    BeginRun(number);
    ReportLine line;
    RunFile file;
    ShortString found;
    for (;;) {
        ReportPart part = ReadReportPart(line, file.sizeLow, file.sizeHigh);
        if (part == PartSummary) return false;
        if (part == PartRunEnd) return true;
        file.group = 0;
        FindRunFile(line, file, found);
        AddRunFile(line, file, found);
    }
}

void ProgramMain() {
    StartSeconds = SecondsSinceMidnight();
    WriteBanner(Literal(CheckerBanner.Title), Literal(CheckerBanner.Version), Literal(CheckerBanner.ReleaseDate));
    Put(ContactLine());
    EndLine();

    ParseCommandLine(ReportName, HelpWanted);
    if (HelpWanted) {
        WriteHelp();
        Halt(StatusConfirmed);
    }
    EndLine();

    OpenReport(ReportName);
    ReadReportHead();
    ReserveRunStore();
    int32_t runs = 0;
    while (ReadRun(runs + 1)) {
        runs++;
        ProgressRun(runs);
        CompareRun();
        WriteRunVerdicts(runs);
    }
    ReadReportTail(runs);
    ReleaseRunStore();
    WriteSummary();

    Put(" ");
    EndStep();
    WriteDateTime();
    Put("   ");
    EndStep();
    WriteElapsed(StartSeconds);
    EndLine();
    Halt(RunsConfirmed == RunsChecked ? StatusConfirmed : StatusSplit);
}
