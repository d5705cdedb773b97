// TWINCHECK's program-wide values, owned by the main sequence.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// Exit statuses, which batch files test: every run confirmed; some run in
// groups or split, so not every run can be taken as one set of copies; no
// report read to its end.
enum : uint8_t {
    StatusConfirmed = 0,
    StatusSplit = 1,
    StatusNoReport = 2,
};

extern ShortString ReportName;   // as typed; empty: standard input
extern bool HelpWanted;
extern bool ScriptWanted;        // /b: a removal script in place of the verdicts
extern bool CompareWanted;       // /c: two named files compared
extern int32_t RunsChecked;      // runs read from the report and compared
extern int32_t RunsConfirmed;    // runs whose files all hold the same bytes
extern int32_t RunsGrouped;      // runs of two groups or more and no odd file
extern uint32_t SpareLow;        // bytes the copies take beyond one of each
extern uint32_t SpareHigh;       // group, in two halves
extern double StartSeconds;      // time of day at the start of the run
