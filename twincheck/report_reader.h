// Reading TWINSEEK's report, from a file or from standard input, line by
// line against the forms of common/report_lines.h. What is not such a
// report, or a report cut short, ends the program with one message.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// A path line: a directory text and a name of up to 255 characters each, and
// the flags.
const uint16_t ReportLineMost = 520;

struct ReportLine {
    uint16_t length;
    char chars[ReportLineMost];
};

// What the report holds next.
enum ReportPart : uint8_t {
    PartFile,     // a file of the run: its path line, and the size of its size line
    PartRunEnd,   // the empty line after a run
    PartSummary,  // the summary line: there are no more runs
};

void OpenReport(const ShortString& name);

// The banner, the contact line, the empty line below them, and the line of
// progress dots when there is one.
void ReadReportHead();

ReportPart ReadReportPart(ReportLine& path, uint32_t& sizeLow, uint32_t& sizeHigh);

// Before the first line of a run: the place it is read again from. The
// report is opened again and read up to there, so only a named report can
// be; false for standard input.
void MarkRunStart();
bool ReadRunAgain();
// A run read again that is not what it was.
[[noreturn]] void ReportChanged();

// After PartSummary: the summary's run count against the runs read, the
// empty line, the closing line and the end of the report.
void ReadReportTail(int32_t runs);
