// What TWINCHECK writes of each run: a line with the run's number and its
// outcome, then each file's verdict and its path line; and the summary.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "twincheck/report_reader.h"
#include "twincheck/run_store.h"

// The verdict's words as the report writes them ("same 2", "missing"),
// appended to text.
void VerdictWords(const RunFile& file, ShortString& text);

void WriteRunVerdicts(int32_t number);
// A run too large to check: its files in the store, then line, the first
// that did not fit, then the rest of the run's lines as they are read.
void WriteRunUnchecked(int32_t number, const ReportLine& line);
// A run checked in parts: its verdicts by place, its lines read again.
void WriteRunOfParts(int32_t number, uint16_t files);
void WriteSummary();
