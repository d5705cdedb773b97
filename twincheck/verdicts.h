// What TWINCHECK writes of each run: a line with the run's number and its
// outcome, then each file's verdict and its path line; and the summary.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "twincheck/run_store.h"

// The verdict's words as the report writes them ("same 2", "missing"),
// appended to text.
void VerdictWords(const RunFile& file, ShortString& text);

void WriteRunVerdicts(int32_t number);
void WriteSummary();
