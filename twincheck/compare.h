// Reads the files of a run that were found with the report's size, side by
// side in blocks, and sorts them into groups of the same bytes.
#pragma once

void CompareRun();
