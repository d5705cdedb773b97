// CURSOR.EXE: writes the cursor shape that the video BIOS holds now
// (interrupt 10h, function 03h: CH top, CL bottom scan line) as "top bottom".
#include "common/console.h"
#include "platform/runtime.h"

void ProgramMain() {
    uint16_t cx;
    asm volatile("pushl %%ebp\n"
                 "int $0x10\n"
                 "popl %%ebp"
                 : "=c"(cx)
                 : "a"((uint16_t)0x0300), "b"((uint16_t)0)
                 : "edx", "esi", "edi", "cc", "memory");
    PutNumber(cx >> 8);
    Put(" ");
    PutNumber(cx & 0xFF);
    EndLine();
    Halt(0);
}
