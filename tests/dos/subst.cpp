// SUBST.EXE for the FreeDOS lane, whose boot floppy has none: SUBST D: PATH
// makes the letter D: stand for the directory PATH of another drive, as
// DOS's own does: the letter's entry in the kernel's current directory
// structure (the CDS, found through the list of lists, INT 21h 52h) becomes
// a copy of the drive's entry with the path as its root and the substituted
// flag. Exit status 0, or 1 when PATH is no directory of a drive, or the
// letter is past LASTDRIVE or is a drive already. Other forms of DOS's SUBST
// are not taken.
#include "platform/arguments.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"

// The list of lists: the CDS array (far pointer) and its number of entries.
static const uint16_t ListCds = 0x16, ListLastDrive = 0x21;
// A CDS entry of DOS 4 and later.
static const uint16_t CdsBytes = 0x58, CdsPath = 0x00, CdsFlags = 0x43, CdsStartCluster = 0x49,
                      CdsRootLength = 0x4F, CdsPathMost = 0x43;
static const uint16_t CdsPhysical = 0x4000, CdsNetwork = 0x8000, CdsSubstituted = 0x1000;

// Segment and offset of CDS entry `drive` (0 is A:), from the array's far
// pointer, normalised so that no entry's offset wraps.
static void CdsEntry(uint32_t array, uint8_t drive, uint16_t& segment, uint16_t& offset) {
    uint32_t linear = (array >> 16) * 16 + (array & 0xFFFF) + (uint32_t)drive * CdsBytes;
    segment = (uint16_t)(linear >> 4);
    offset = (uint16_t)(linear & 15);
}

void ProgramMain() {
    ShortString letter, folder;
    ArgumentText(1, letter);
    ArgumentText(2, folder);
    if (ArgumentCount() != 2 || letter.length != 2 || letter.chars[1] != ':') Halt(1);
    uint8_t target = (uint8_t)((letter.chars[0] & ~0x20) - 'A');
    if (target >= 26) Halt(1);

    // The canonical form: upper case, the drive's letter first, and the
    // directory there.
    char path[128];
    if (!Truename(folder, path)) Halt(1);
    uint16_t length = 0;
    while (path[length] != 0) length++;
    if (length > 3 && path[length - 1] == '\\') path[--length] = 0;
    if (length < 3 || length >= CdsPathMost || path[1] != ':') Halt(1);
    if (length > 3) {
        DosRegisters r{};
        r.ax = 0x4300;
        r.dx = Near(path);
        Dos(r);
        if (r.carry || (r.cx & 0x10) == 0) Halt(1);
    }
    uint8_t source = (uint8_t)(path[0] - 'A');

    uint16_t list, listSegment;
    asm volatile("pushw %%es\n"
                 "movb $0x52, %%ah\n"
                 "int $0x21\n"
                 "movw %%es, %1\n"
                 "popw %%es"
                 : "=b"(list), "=r"(listSegment)
                 :
                 : "eax", "cc", "memory");
    uint8_t drives, pointer[4];
    FarRead(listSegment, (uint16_t)(list + ListLastDrive), &drives, 1);
    FarRead(listSegment, (uint16_t)(list + ListCds), pointer, 4);
    uint32_t array = Load32(pointer);
    if (target >= drives || source >= drives || target == source) Halt(1);

    uint8_t entry[CdsBytes], old[CdsBytes];
    uint16_t segment, offset;
    CdsEntry(array, target, segment, offset);
    FarRead(segment, offset, old, CdsBytes);
    if ((Load16(old + CdsFlags) & (CdsPhysical | CdsNetwork)) != 0) Halt(1);
    CdsEntry(array, source, segment, offset);
    FarRead(segment, offset, entry, CdsBytes);
    uint16_t flags = Load16(entry + CdsFlags);
    if ((flags & CdsPhysical) == 0 || (flags & (CdsNetwork | CdsSubstituted)) != 0) Halt(1);

    for (uint16_t i = 0; i < CdsPathMost; i++) entry[CdsPath + i] = i < length ? (uint8_t)path[i] : 0;
    Store16(entry + CdsFlags, (uint16_t)(flags | CdsSubstituted));
    // The root's cluster is 0; a directory's is not known yet (FFFFh), so
    // DOS looks it up by the path.
    Store16(entry + CdsStartCluster, length > 3 ? 0xFFFF : 0);
    // Where the root ends: the backslash after the directory, or the one
    // after the colon.
    Store16(entry + CdsRootLength, length > 3 ? length : 2);
    CdsEntry(array, target, segment, offset);
    FarWrite(segment, offset, entry, CdsBytes);
    Halt(0);
}
