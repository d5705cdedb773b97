// The canonical path of a file (60h), which tells two spellings of one
// path, and two letters of one drive, as one.
#include "platform/dos/dos.h"

bool Truename(const ShortString& path, char canonical[128]) {
    char text[128];
    PathText(path, text, 127);
    DosRegisters r{};
    r.ax = 0x6000;
    r.si = Near(text);
    r.di = Near(canonical);
    Dos(r);
    canonical[127] = 0;
    return !r.carry;
}
