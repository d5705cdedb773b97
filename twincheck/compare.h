// Reads the files of a run that were found with the report's size, side by
// side in blocks, and sorts them into groups of the same bytes.
#pragma once
#include <stdint.h>

// The blocks of the files read side by side take the platform's block space
// (platform/file.h): on DOS 24 sectors, which leave the program's one
// segment room for its code beside them; on a host more.
const uint16_t PoolBytes = 12288;

void CompareRun();

// A run too large for the memory, in parts: each part's files against the
// groups of the run so far, led by their first files, kept in the store
// from part to part; at the end every file's verdict by its place.
void BeginComparingParts();
void ComparePart(uint16_t from);
// Before a part's entries go: a group whose first file dropped out is led
// by another of its files in the store, or by none.
void RenewGroupFirsts();
// whole: every file was compared; else a file alone so far is not checked.
void NameGroupsOfParts(uint16_t files, bool whole);

// The same memory for work that runs when no run is compared: the compare
// mode's blocks, the removal script's lines. On DOS code, data and stack
// share one 64 KB segment, which holds no second buffer of its size.
uint8_t* SparePool();
