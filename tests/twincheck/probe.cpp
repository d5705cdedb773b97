// TWINCHECK with its file service watched, for handles_test.py:
// TWINCHECK_HANDLES caps the files open at once, each open beyond it refused
// with FileNoHandle as DOS refuses one; TWINCHECK_COUNTS names a file that
// gets, at the end, the bytes read from the files of the runs and the opens;
// TWINCHECK_OPENS_MOST bounds the opens tried, refused ones too: past it the
// program ends at once with status 99, as one that opens on without end;
// TWINCHECK_GROWS=DOSPATH=HOSTPATH: at the first read of the file opened as
// DOSPATH, bytes are added to the end of HOSTPATH, as a program writing to
// the file while it is read would; TWINCHECK_GROWS_OPEN=N: at its Nth open
// instead of its first; TWINCHECK_RENAMES=DOSPATH=FROM=TO: just before the
// file of DOSPATH is identified, the host file FROM is renamed TO, as a
// program renaming it after the search found it would.
// TWINCHECK_OPEN_FINDS=1: every plain path is left to the open that reads
// it, as on DOS, and the counts give the searches too.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "platform/file.h"
#include "platform/search.h"
#include "tests/common/wrap.h"

REAL(FileOpen);
REAL(FileIdentify);
REAL(FileRead);
REAL(FileClose);
REAL(FindFirst);
REAL(OpenFindsAsSearch);

static std::set<uint16_t> Open;
static std::map<uint16_t, std::string> Growing;  // handle: the host file to add to
static int GrowingOpens;
static unsigned long long BytesRead, Opens, Searches;
static bool Started;
static unsigned long long Tried;

static void WriteCounts() {
    const char* name = getenv("TWINCHECK_COUNTS");
    if (name == nullptr) return;
    FILE* f = fopen(name, "w");
    if (f == nullptr) return;
    fprintf(f, "read %llu\nopens %llu\nsearches %llu\n", BytesRead, Opens, Searches);
    fclose(f);
}

static void Start() {
    if (!Started) {
        Started = true;
        atexit(WriteCounts);
    }
}

FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) WRAPPED(FileOpen);
SEAM(FileOpen);
FileStatus ProbeFileOpen(const ShortString& path, uint16_t& handle) {
    Start();
    const char* bound = getenv("TWINCHECK_OPENS_MOST");
    if (bound != nullptr && ++Tried > strtoull(bound, nullptr, 10)) {
        fprintf(stderr, "more than %s opens tried\n", bound);
        _exit(99);
    }
    const char* most = getenv("TWINCHECK_HANDLES");
    if (most != nullptr && Open.size() >= (size_t)atoi(most)) return FileNoHandle;
    FileStatus status = RealFileOpen(path, handle);
    if (status == FileDone) {
        Open.insert(handle);
        Opens++;
        const char* grows = getenv("TWINCHECK_GROWS");
        std::string dos(path.chars, path.length);
        const char* at = getenv("TWINCHECK_GROWS_OPEN");
        if (grows != nullptr && std::string(grows).compare(0, dos.size() + 1, dos + "=") == 0 &&
            ++GrowingOpens == (at != nullptr ? atoi(at) : 1))
            Growing[handle] = std::string(grows).substr(dos.size() + 1);
    }
    return status;
}

FileStatus ProbeFileIdentify(const ShortString& path, FileIdentity& identity) WRAPPED(FileIdentify);
SEAM(FileIdentify);
FileStatus ProbeFileIdentify(const ShortString& path, FileIdentity& identity) {
    const char* renames = getenv("TWINCHECK_RENAMES");
    std::string dos(path.chars, path.length);
    if (renames != nullptr && std::string(renames).compare(0, dos.size() + 1, dos + "=") == 0) {
        std::string names = std::string(renames).substr(dos.size() + 1);
        size_t sign = names.find('=');
        if (sign != std::string::npos) rename(names.substr(0, sign).c_str(), names.substr(sign + 1).c_str());
    }
    return RealFileIdentify(path, identity);
}

FileStatus ProbeFileRead(uint16_t handle, void* to, uint32_t count, uint32_t& got) WRAPPED(FileRead);
SEAM(FileRead);
FileStatus ProbeFileRead(uint16_t handle, void* to, uint32_t count, uint32_t& got) {
    auto growing = Growing.find(handle);
    if (growing != Growing.end()) {
        FILE* f = fopen(growing->second.c_str(), "ab");
        if (f != nullptr) {
            fputs("grown", f);
            fclose(f);
        }
        Growing.erase(growing);
    }
    FileStatus status = RealFileRead(handle, to, count, got);
    if (Open.count(handle) != 0 && status == FileDone) BytesRead += got;
    return status;
}

void ProbeFileClose(uint16_t handle) WRAPPED(FileClose);
SEAM(FileClose);
void ProbeFileClose(uint16_t handle) {
    Open.erase(handle);
    Growing.erase(handle);
    RealFileClose(handle);
}

uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) WRAPPED(FindFirst);
SEAM(FindFirst);
uint16_t ProbeFindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) {
    Start();
    Searches++;
    return RealFindFirst(pattern, mask, record);
}

bool ProbeOpenFindsAsSearch(const ShortString& path) WRAPPED(OpenFindsAsSearch);
SEAM(OpenFindsAsSearch);
bool ProbeOpenFindsAsSearch(const ShortString& path) {
    const char* finds = getenv("TWINCHECK_OPEN_FINDS");
    return finds != nullptr && strcmp(finds, "1") == 0 ? true : RealOpenFindsAsSearch(path);
}
