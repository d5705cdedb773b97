// A run too large for the memory free, checked in parts that fit.
#pragma once
#include <stdint.h>
#include "twincheck/report_reader.h"

// After the run store refused line, a file of run number: checks and
// writes the whole run, or writes it unchecked where it cannot be checked.
void CheckRunInParts(int32_t number, const ReportLine& line);
