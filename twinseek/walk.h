// The walk of a drive's tree that the scan and the report share: the files
// of a directory first, then each subdirectory with everything below it.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/heap.h"

enum WalkPurpose : uint8_t { ScanFiles, ReportFiles };

// Hands every file in dir and below it that matches mask to the scan or to
// the report. Takes its texts by reference: on DOS a level must cost little
// of the 30,720-byte stack, so that the deepest tree DOS allows fits.
void WalkTree(const ShortString& dir, const ShortString& mask, WalkPurpose purpose);

// The memory where the walks keep each level's subdirectory names, bytes
// from byte from of block on; with too little, a level searches its
// directory a second time for them.
void LendNameMemory(const HeapBlock& block, uint32_t from, uint32_t bytes);
void TakeBackNameMemory();
// The most that the names of the levels of one walk have needed at once, in
// every walk so far: memory enough for them spares every second search.
uint32_t NameMemoryWanted();
// The directories that the scans found files in, and their texts' bytes,
// a length byte each: what a batch may keep of them.
void DirectoriesWithFiles(uint32_t& count, uint32_t& bytes);
