// TWINCHECK with its file service watched, for handles_test.py:
// TWINCHECK_HANDLES caps the files open at once, each open beyond it refused
// with FileNoHandle as DOS refuses one; TWINCHECK_COUNTS names a file that
// gets, at the end, the bytes read from the files of the runs and the opens.
#include <stdio.h>
#include <stdlib.h>

#include <set>

#include "platform/file.h"

#define WRAPPED(name) asm("__wrap_" name)
#define REAL(name) asm("__real_" name)
FileStatus RealFileOpen(const ShortString&, uint16_t&) REAL("_Z8FileOpenRK4TextILi255EERt");
FileStatus RealFileRead(uint16_t, void*, uint16_t, uint16_t&) REAL("_Z8FileReadtPvtRt");
void RealFileClose(uint16_t) REAL("_Z9FileCloset");

static std::set<uint16_t> Open;
static unsigned long long BytesRead, Opens;
static bool Started;

static void WriteCounts() {
    const char* name = getenv("TWINCHECK_COUNTS");
    if (name == nullptr) return;
    FILE* f = fopen(name, "w");
    if (f == nullptr) return;
    fprintf(f, "read %llu\nopens %llu\n", BytesRead, Opens);
    fclose(f);
}

FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) WRAPPED("_Z8FileOpenRK4TextILi255EERt");
FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) {
    if (!Started) {
        Started = true;
        atexit(WriteCounts);
    }
    const char* most = getenv("TWINCHECK_HANDLES");
    if (most != nullptr && Open.size() >= (size_t)atoi(most)) return FileNoHandle;
    FileStatus status = RealFileOpen(path, handle);
    if (status == FileDone) {
        Open.insert(handle);
        Opens++;
    }
    return status;
}

FileStatus ProbeFileRead(uint16_t handle, void* to, uint16_t count, uint16_t& got) WRAPPED("_Z8FileReadtPvtRt");
FileStatus ProbeFileRead(uint16_t handle, void* to, uint16_t count, uint16_t& got) {
    FileStatus status = RealFileRead(handle, to, count, got);
    if (Open.count(handle) != 0 && status == FileDone) BytesRead += got;
    return status;
}

void ProbeFileClose(uint16_t handle) WRAPPED("_Z9FileCloset");
void ProbeFileClose(uint16_t handle) {
    Open.erase(handle);
    RealFileClose(handle);
}
