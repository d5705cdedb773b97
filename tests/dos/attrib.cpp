// ATTRIB.EXE for the FreeDOS lane, whose boot floppy has none: ATTRIB -R -H
// -S PATH clears those attribute bits of a file, as DOS's own does (INT 21h
// 4300h, 4301h); exit status 0, or 1 when the file's attributes cannot be
// read or set. Other forms of DOS's ATTRIB are not taken.
#include "platform/arguments.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"

void ProgramMain() {
    ShortString path;
    ArgumentText(ArgumentCount(), path);
    uint8_t clear = 0;
    for (uint16_t n = 1; n < ArgumentCount(); n++) {
        ShortString word;
        ArgumentText(n, word);
        char c = word.length == 2 && word.chars[0] == '-' ? (char)(word.chars[1] | 0x20) : 0;
        clear |= c == 'r' ? 0x01 : c == 'h' ? 0x02 : c == 's' ? 0x04 : 0;
    }
    char text[128];
    PathText(path, text, 127);
    DosRegisters r{};
    r.ax = 0x4300;
    r.dx = Near(text);
    Dos(r);
    if (r.carry) Halt(1);
    r.cx = (uint16_t)(r.cx & ~clear);
    r.ax = 0x4301;
    r.dx = Near(text);
    Dos(r);
    Halt(r.carry ? 1 : 0);
}
