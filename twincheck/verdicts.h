// What TWINCHECK writes of each run: a line with the run's number and its
// outcome, then each file's verdict and its path line; and the summary.
#pragma once
#include <stdint.h>

void WriteRunVerdicts(int32_t number);
void WriteSummary();
