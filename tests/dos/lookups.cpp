// LOOKUPS.EXE: TWINCHECK with each lookup in a directory told as it is made,
// a line among its own on standard output: "lookup open PATH" for an open of
// a file to read, "lookup search PATTERN" for a search. The report's own
// open makes none; the identity's open and search, within the file service,
// are not told: its open is the one the comparison's takes up, and its
// search goes on from the last in the directory, in DOS's buffers.
#include "platform/console.h"
#include "platform/file.h"
#include "platform/search.h"
#include "tests/common/wrap.h"

REAL(FileOpen);
REAL(FindFirst);

static void Tell(const char* what, const ShortString& path) {
    ConsoleWrite(what, (uint16_t)LiteralLength(what));
    ConsoleWrite(path.chars, path.length);
    ConsoleWrite("\r\n", 2);
}

FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) WRAPPED(FileOpen);
SEAM(FileOpen);
FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) {
    Tell("lookup open ", path);
    return RealFileOpen(path, handle);
}

uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) WRAPPED(FindFirst);
SEAM(FindFirst);
uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) {
    Tell("lookup search ", pattern);
    return RealFindFirst(pattern, mask, record);
}
