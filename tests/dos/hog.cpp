// HOG.EXE N: takes all DOS memory but N bytes of the largest free block and
// stays resident, so that the next program finds less memory: a machine with
// less memory free, for the finder's memory test.
#include "platform/arguments.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"

void ProgramMain() {
    ShortString text;
    ArgumentText(1, text);
    uint32_t leave = 0;
    for (int i = 0; i < text.length; i++) leave = leave * 10 + (uint32_t)(text.chars[i] - '0');

    DosRegisters r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    Dos(r);
    uint16_t largest = r.bx, spare = (uint16_t)((leave + 15) / 16 + 1);  // + 1: the block's header
    if (largest > spare) {
        r = DosRegisters{};
        r.ax = 0x4800;
        r.bx = (uint16_t)(largest - spare);
        Dos(r);
    }
    r = DosRegisters{};
    r.ax = 0x3100;  // keep the program (its PSP, code and data) and the block
    r.dx = (uint16_t)(uintptr_t)__program_paragraphs;
    Dos(r);
}
