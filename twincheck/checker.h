// TWINCHECK's program-wide values, owned by the main sequence.
#pragma once
#include <stdint.h>
#include "common/banner.h"
#include "common/shortstring.h"

// The banner's values; the Linux build's --version and --help show them too.
inline constexpr BannerValues CheckerBanner = {"TWINCHECK", "1.0", "Thu 24-Dec-2026"};

// Exit statuses: every run confirmed, some run split, no report to check.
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
extern uint32_t SpareLow;        // bytes the confirmed copies take beyond
extern uint32_t SpareHigh;       // one of each, in two halves
extern double StartSeconds;      // time of day at the start of the run
