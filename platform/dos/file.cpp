// The file service on DOS: open for reading (3D00h), read (3Fh), size
// (4202h), close (3Eh), each error code turned into a status. A program
// that calls none of it links none of it (--gc-sections).
#include "platform/dos/dos.h"
#include "platform/file.h"

// What DOS takes of a path; a longer one names no file that DOS can hold,
// and cut short it could name another.
static const int FilePathMost = 127;

static FileStatus StatusOf(uint16_t code) {
    if (code == 2 || code == 3) return FileMissing;
    if (code == 4) return FileNoHandle;
    return FileUnreadable;
}

FileStatus FileOpen(const ShortString& path, uint16_t& handle) {
    if (path.length > FilePathMost) return FileMissing;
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

static uint32_t NameHash(const char* text, uint32_t basis) {
    uint32_t h = basis;
    for (int i = 0; text[i] != 0; i++) h = (h ^ (uint8_t)text[i]) * 16777619u;
    return h;
}

// By its canonical path (two hashes and its length: equal for equal paths),
// which sees through SUBST and the spellings of one path.
static void IdentityOf(const ShortString& path, FileIdentity& identity) {
    identity = FileIdentity{};
    char canonical[128];
    if (!Truename(path, canonical)) return;
    identity.kind = IdentityDosName;
    identity.entry[0] = NameHash(canonical, 2166136261u);
    identity.entry[1] = NameHash(canonical, 84696351u);
    for (int i = 0; canonical[i] != 0; i++) identity.entry[2]++;
}

FileStatus FileOpenIdentified(const ShortString& path, uint16_t& handle, FileIdentity& identity) {
    FileStatus status = FileOpen(path, handle);
    if (status == FileDone) IdentityOf(path, identity);
    return status;
}

FileStatus FileIdentify(const ShortString& path, FileIdentity& identity) {
    IdentityOf(path, identity);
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

void FileCloseKept() {}
