// TWINCHECK: reads a report of TWINSEEK and tells, run by run, which files
// really hold the same bytes.
#include "common/banner.h"
#include "common/clock.h"
#include "common/console.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"
#include "twincheck/command_line.h"
#include "twincheck/compare.h"
#include "twincheck/compare_mode.h"
#include "twincheck/identity.h"
#include "twincheck/progress.h"
#include "twincheck/removal_script.h"
#include "twincheck/report_reader.h"
#include "twincheck/resolve.h"
#include "twincheck/run_parts.h"
#include "twincheck/run_store.h"
#include "twincheck/verdicts.h"

ShortString ReportName = {};
bool HelpWanted = false;
bool ScriptWanted = false;
bool CompareWanted = false;
int32_t RunsChecked = 0;
int32_t RunsConfirmed = 0;
int32_t RunsGrouped = 0;
uint32_t SpareLow = 0;
uint32_t SpareHigh = 0;
double StartSeconds = 0;

enum RunRead : uint8_t { RunToCompare, RunWritten, NoMoreRuns };

// Reads one run of the report into the run store, finding each file on its
// drive as it comes. A run too large for the store is written unchecked.
static RunRead ReadRun(int32_t number) {
    BeginRun();
    MarkRunStart();
    ReportLine line;
    RunFile file;
    ShortString found;
    for (;;) {
        ReportPart part = ReadReportPart(line, file.sizeLow, file.sizeHigh);
        if (part == PartSummary) return NoMoreRuns;
        if (part == PartRunEnd) return RunToCompare;
        file.group = 0;
        FindRunFile(line, file, found);
        if (!AddRunFile(line, file, found)) {
            if (ScriptWanted)
                PassOverRunUnchecked();
            else
                CheckRunInParts(number, line);
            return RunWritten;
        }
    }
}

void ProgramMain() {
    StartSeconds = SecondsSinceMidnight();
    // A script or a comparison is no report: no banner above it.
    bool banner = BannerWanted();
    if (banner) {
        WriteBanner(Literal(CheckerBanner.Title), Literal(CheckerBanner.Version), Literal(CheckerBanner.ReleaseDate));
        Put(ContactLine());
        EndLine();
    }

    ParseCommandLine(ReportName, HelpWanted);
    if (HelpWanted) {
        WriteHelp();
        Halt(StatusConfirmed);
    }
    if (CompareWanted) CompareNamedFiles();
    if (banner) EndLine();

    OpenReport(ReportName);
    ReadReportHead();
    ReserveRunStore();
    int32_t runs = 0;
    for (RunRead read; (read = ReadRun(runs + 1)) != NoMoreRuns;) {
        runs++;
        if (read == RunWritten) continue;
        ProgressRun(runs);
        FindSameFiles(0, 0);
        CompareRun();
        if (ScriptWanted)
            NoteRunRemovals();
        else
            WriteRunVerdicts(runs);
    }
    ReadReportTail(runs);
    if (ScriptWanted) {
        // The script is written whole: whatever the runs, status 0.
        WriteRemovalScript();
        ReleaseRunStore();
        Halt(StatusConfirmed);
    }
    ReleaseRunStore();
    WriteSummary();

    WriteClosingLine(StartSeconds);
    Halt(RunsConfirmed == RunsChecked ? StatusConfirmed : StatusSplit);
}
