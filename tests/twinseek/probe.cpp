// Linked into twinseek_probe with --wrap for the searches and the heap:
//   PROBE_LOG=FILE        at the end, "searches N walks W twice T reserves R"
//                         into FILE: every FindFirst, those that begin a walk
//                         (the files of a root, mask 3Fh), those that search
//                         a directory a second time in a walk, for its
//                         subdirectories (mask 10h), and every HeapReserve
//   PROBE_SPARE=BYTES     what the heap has left once the two tables are
//                         taken is at most BYTES (0: nothing to spare)
//   PROBE_CHANGE=COMMAND  a shell command run just before walk number
//   PROBE_CHANGE_AT=W     W begins (the scan of one drive is walk 1), to
//                         change a drive between the scan and the report
//   PROBE_CHANGE_SEARCH=S ... or just before search number S (the first is
//                         1), to change a drive in the middle of a walk
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/heap.h"
#include "platform/search.h"

#include "tests/common/wrap.h"

REAL(FindFirst);
REAL(LargestFreeBlock);
REAL(HeapReserve);
REAL(HeapRelease);

static long Searches, Walks, Twice, Blocks, Reserves;

static void WriteLog() {
    const char* path = getenv("PROBE_LOG");
    if (path == nullptr) return;
    if (FILE* f = fopen(path, "w")) {
        fprintf(f, "searches %ld walks %ld twice %ld reserves %ld\n", Searches, Walks, Twice, Reserves);
        fclose(f);
    }
}

static bool BeginsWalk(const ShortString& pattern, uint8_t mask) {
    return mask == AttrAny && pattern.length == 6 && memcmp(pattern.chars + 1, ":\\*.*", 5) == 0;
}

uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) WRAPPED(FindFirst);
SEAM(FindFirst);
uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) {
    if (Searches++ == 0) atexit(WriteLog);
    if (mask == AttrDirectory) Twice++;
    const char* command = getenv("PROBE_CHANGE");
    const char* search = getenv("PROBE_CHANGE_SEARCH");
    if (search != nullptr && command != nullptr && atol(search) == Searches && system(command) != 0) abort();
    if (BeginsWalk(pattern, mask)) {
        Walks++;
        const char* at = getenv("PROBE_CHANGE_AT");
        if (at != nullptr && command != nullptr && atol(at) == Walks && system(command) != 0) abort();
    }
    return RealFindFirst(pattern, mask, record);
}

uint32_t ProbeLargestFreeBlock() WRAPPED(LargestFreeBlock);
SEAM(LargestFreeBlock);
uint32_t ProbeLargestFreeBlock() {
    uint32_t free = RealLargestFreeBlock();
    const char* spare = getenv("PROBE_SPARE");
    if (Blocks < 2 || spare == nullptr) return free;
    uint32_t most = (uint32_t)strtoul(spare, nullptr, 10);
    return free < most ? free : most;
}

HeapBlock ProbeHeapReserve(uint32_t size) WRAPPED(HeapReserve);
SEAM(HeapReserve);
HeapBlock ProbeHeapReserve(uint32_t size) {
    Blocks++;
    Reserves++;
    return RealHeapReserve(size);
}

void ProbeHeapRelease(HeapBlock& block) WRAPPED(HeapRelease);
SEAM(HeapRelease);
void ProbeHeapRelease(HeapBlock& block) {
    if (block.size != 0) Blocks--;
    RealHeapRelease(block);
}
