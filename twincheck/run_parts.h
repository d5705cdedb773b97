// A run too large for the memory free, checked in parts that fit.
#pragma once
#include <stdint.h>
#include "twincheck/report_reader.h"

// After the run store refused line, a file of run number: checks and
// writes the whole run, or writes it unchecked where it cannot be checked.
void CheckRunInParts(int32_t number, const ReportLine& line);

// For identity checks across parts: the path the file at place is found
// by, its line read again from the report; false where it is not found
// with the report's size.
bool PathAtPlace(uint16_t place, ShortString& found);
// The file at place, of an earlier part, shares clusters with a later one:
// it leaves its group.
void MarkPlaceCrossLinked(uint16_t place);
