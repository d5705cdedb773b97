// What the DOS services share: the INT 21h call, and the start-up's hooks.
#pragma once
#include <stdint.h>
#include "common/bytes.h"
#include "common/shortstring.h"
#include "platform/search.h"

// Registers of one INT 21h call, with DS = ES = the program's data segment.
struct DosRegisters {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry;  // set by the call: carry flag on return
};

inline void Dos(DosRegisters& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(carry)
                 :
                 : "memory");
    r.carry = carry;
}

// Offset of an object in the program's data segment, as DOS takes it in a
// register.
inline uint16_t Near(const void* p) { return (uint16_t)(uintptr_t)p; }

// The program's memory in paragraphs, from the PSP to the stack's top: its
// value is the symbol's address (platform/dos/dos.ld).
extern "C" char __program_paragraphs[];

// Copies count bytes from segment:offset into the data segment.
inline void FarRead(uint16_t segment, uint16_t offset, void* to, uint16_t count) {
    uint32_t si = offset, di = Near(to), cx = count;
    asm volatile("movw %w3, %%fs\n"
                 "rep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(segment)
                 : "memory");
}

// Copies count bytes from the data segment to segment:offset.
inline void FarWrite(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
    uint32_t si = Near(from), di = offset, cx = count;
    asm volatile("pushw %%es\n"
                 "movw %w3, %%es\n"
                 "rep movsb (%%si), %%es:(%%di)\n"
                 "popw %%es"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(segment)
                 : "memory");
}

// A path as DOS takes it: the text cut at `most` characters, then a NUL.
template <int B>
inline void PathText(const Text<B>& text, char* out, int most) {
    int n = text.length < most ? text.length : most;
    for (int i = 0; i < n; i++) out[i] = text.chars[i];
    out[n] = 0;
}

void StartConsole();
void FlushConsole();
// Passes on what is buffered; false when that write fails.
bool PassOnConsole();
// Takes the command tail from the PSP, which lies at segment `prefix`.
void StartArguments(uint16_t prefix);

// The canonical form of a path (60h): upper case, "." and ".." taken out,
// a SUBST drive turned into the path it stands for. False when DOS refuses
// the path.
bool Truename(const ShortString& path, char canonical[128]);

// What a search gave of an entry: its attribute, stamp and size, and the
// reserved bytes of the search record, which tell where the entry lies.
struct SearchState {
    uint8_t attribute;
    uint32_t dateTime;
    int32_t size;
    uint8_t reserved[21];
};
SearchState StateOf(const SearchRecord& record);
// The record of a plain file of a path without wildcards, hidden and system
// files too, as find first gives it: 0, or an error code.
uint16_t FindFile(const ShortString& path, SearchRecord& record);
// The state of the file at path that SearchFoundFile noted; false for none.
bool NotedSearch(const ShortString& path, SearchState& state);

// A file's directory entry on a FAT12 or FAT16 drive that DOS reads itself
// (chain.cpp), by its canonical path and a search's state of it: where it
// lies, the cluster where its chain ends (0 for none), and whether the
// chain holds the clusters that its size needs. False when the disk cannot
// tell.
struct DiskEntry {
    uint32_t directory;  // the directory's first cluster, 0 for the root
    uint16_t index;
    uint32_t chainEnd;
    bool whole;
};
bool DiskEntryOf(const char* canonical, const SearchState& found, DiskEntry& entry);
// Whether the drive of a canonical path is one whose entries DiskEntryOf
// can tell: its boot sector is read at the first ask.
bool DiskTells(const char* canonical);
