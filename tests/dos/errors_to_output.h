// Makes handle 2 a copy of handle 1 (46h), so that what a test program, or a
// program it starts, writes to standard error lands in the redirected output.
#pragma once
#include "platform/dos/dos.h"

inline void ErrorsToOutput() {
    DosRegisters r{};
    r.ax = 0x4600;
    r.bx = 1;
    r.cx = 2;
    Dos(r);
}
