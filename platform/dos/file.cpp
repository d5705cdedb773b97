// The file service on DOS: open for reading (3D00h), read (3Fh), size
// (4202h), close (3Eh), each error code turned into a status. A program
// that calls none of it links none of it (--gc-sections).
#include "platform/dos/dos.h"
#include "platform/file.h"
#include "platform/search.h"

// What DOS takes of a path; a longer one names no file that DOS can hold,
// and cut short it could name another.
static const int FilePathMost = 127;

static FileStatus StatusOf(uint16_t code) {
    if (code == 2 || code == 3) return FileMissing;
    if (code == 4) return FileNoHandle;
    return FileUnreadable;
}

// Files that FileIdentify keeps open for the comparison, whose open of the
// same path takes one up in place of its own: the identity's directory
// search and that open follow each other, so the open finds the directory
// in DOS's buffers, where a later one, after the searches of the run's
// other files, reads it again from the disk.
static const int KeptMost = 8;

struct KeptFile {
    bool kept;
    uint16_t handle;
    FileIdentity identity;
    ShortString path;
};

static KeptFile Kept[KeptMost];

static bool TakeKept(const ShortString& path, uint16_t& handle, FileIdentity* identity) {
    for (KeptFile& k : Kept) {
        if (!k.kept || !Equal(k.path, path)) continue;
        k.kept = false;
        handle = k.handle;
        if (identity != nullptr) *identity = k.identity;
        return true;
    }
    return false;
}

static FileStatus OpenPath(const ShortString& path, uint16_t& handle) {
    char text[FilePathMost + 1];
    PathText(path, text, FilePathMost);
    DosRegisters r{};
    r.ax = 0x3D00;
    r.dx = Near(text);
    Dos(r);
    if (r.carry) return StatusOf(r.ax);
    handle = r.ax;
    return FileDone;
}

// The kept files' handles are the program's too: they are closed for an
// open refused for want of one, which is tried once more.
FileStatus FileOpen(const ShortString& path, uint16_t& handle) {
    if (path.length > FilePathMost) return FileMissing;
    if (TakeKept(path, handle, nullptr)) return FileDone;
    FileStatus status = OpenPath(path, handle);
    if (status == FileNoHandle) {
        FileCloseKept();
        status = OpenPath(path, handle);
    }
    return status;
}

static uint32_t NameHash(const char* text, uint32_t basis) {
    uint32_t h = basis;
    for (int i = 0; text[i] != 0; i++) h = (h ^ (uint8_t)text[i]) * 16777619u;
    return h;
}

// By its directory entry's place and where its chain ends, where the disk
// tells them, as on an image; else by its canonical path (two hashes and its
// length: equal for equal paths). Both see through SUBST and the spellings
// of one path. The entry's place comes from the search that found the
// file, else from a search for the canonical path, which holds no wildcard,
// made only on a drive whose disk tells them (and not for a path longer
// than a search takes). FileDone, or
// FileUnreadable for a chain too short for the file's size, whose read
// would hand over what is not the file's.
static FileStatus IdentityOf(const ShortString& path, bool noted, const SearchState& state, FileIdentity& identity) {
    identity = FileIdentity{};
    char canonical[128];
    if (!Truename(path, canonical)) return FileDone;
    ShortString text;
    Clear(text);
    Append(text, canonical);
    SearchState found = state;
    SearchRecord record;
    if (!noted && text.length <= PatternMost(text) && DiskTells(canonical) && FindFile(text, record) == 0) {
        found = StateOf(record);
        noted = true;
    }
    DiskEntry entry;
    if (noted && DiskEntryOf(canonical, found, entry)) {
        identity.kind = IdentityFat;
        identity.medium[0] = (uint8_t)canonical[0];
        identity.entry[0] = entry.directory;
        identity.entry[1] = entry.index;
        identity.chain = entry.chainEnd;
        return entry.whole ? FileDone : FileUnreadable;
    }
    identity.kind = IdentityDosName;
    identity.entry[0] = NameHash(canonical, 2166136261u);
    identity.entry[1] = NameHash(canonical, 84696351u);
    for (int i = 0; canonical[i] != 0; i++) identity.entry[2]++;
    return FileDone;
}

FileStatus FileOpenIdentified(const ShortString& path, uint16_t& handle, FileIdentity& identity) {
    if (path.length <= FilePathMost && TakeKept(path, handle, &identity)) return FileDone;
    FileStatus status = FileOpen(path, handle);
    if (status == FileDone) status = IdentityOf(path, false, SearchState{}, identity);
    if (status == FileUnreadable) FileClose(handle);
    return status;
}

// A file its search noted needs no lookup, and is not opened; any other
// is opened first, as for its reading, which follows, and kept open for it.
FileStatus FileIdentify(const ShortString& path, FileIdentity& identity) {
    SearchState state;
    if (NotedSearch(path, state)) return IdentityOf(path, true, state, identity);
    uint16_t handle;
    FileStatus status = FileOpenIdentified(path, handle, identity);
    if (status != FileDone) return status;
    for (KeptFile& k : Kept) {
        if (k.kept) continue;
        k = KeptFile{true, handle, identity, path};
        return FileDone;
    }
    FileClose(handle);
    return FileDone;
}

FileStatus FileOpenNamed(const ShortString& name, uint16_t& handle) { return FileOpen(name, handle); }

uint16_t FileStandardInput() { return 0; }

// IOCTL 4400h: a character device (bit 7) that is the console's input (bit 0).
bool StandardInputIsConsole() {
    DosRegisters r{};
    r.ax = 0x4400;
    r.bx = 0;
    Dos(r);
    return !r.carry && (r.dx & 0x81) == 0x81;
}

// A device such as the console hands over a line at a time: read on until
// it has no more, so that fewer bytes than asked mean the end.
FileStatus FileRead(uint16_t handle, void* to, uint32_t count, uint32_t& got) {
    got = 0;
    while (got < count) {
        uint32_t left = count - got;
        DosRegisters r{};
        r.ax = 0x3F00;
        r.bx = handle;
        r.cx = left < 0xFE00 ? (uint16_t)left : 0xFE00;
        r.dx = (uint16_t)(Near(to) + got);
        Dos(r);
        if (r.carry) return FileUnreadable;
        if (r.ax == 0) break;
        got += r.ax;
    }
    return FileDone;
}

// By moving to the end (4202h), which tells where that is, and back.
FileStatus FileSize(uint16_t handle, uint32_t& low, uint32_t& high) {
    DosRegisters r{};
    r.ax = 0x4202;
    r.bx = handle;
    Dos(r);
    low = (uint32_t)r.dx << 16 | r.ax;
    high = 0;
    bool moved = !r.carry;
    r = DosRegisters{};
    r.ax = 0x4200;
    r.bx = handle;
    Dos(r);
    return moved && !r.carry ? FileDone : FileUnreadable;
}

// The blocks of a comparison: 24 sectors, in the data segment.
alignas(4) static uint8_t BlockSpace[12288];

uint8_t* FileBlockSpace(uint32_t& bytes) {
    bytes = sizeof BlockSpace;
    return BlockSpace;
}

void FileClose(uint16_t handle) {
    DosRegisters r{};
    r.ax = 0x3E00;
    r.bx = handle;
    Dos(r);
}

void FileCloseKept() {
    for (KeptFile& k : Kept) {
        if (k.kept) FileClose(k.handle);
        k.kept = false;
    }
}
