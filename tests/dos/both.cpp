// BOTH.EXE PROGRAM [ARGUMENTS]: runs PROGRAM (a full path) with handle 2 made
// a copy of handle 1, so that what it writes to standard error lands in the
// redirected output too, and ends with PROGRAM's exit status.
#include "platform/arguments.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"
#include "tests/dos/errors_to_output.h"

// The stack pointer across the load-and-execute call, which may change every
// register but CS and IP: the data segment is found again from CS.
extern "C" uint32_t SavedStack;
uint32_t SavedStack;

void ProgramMain() {
    ErrorsToOutput();

    ShortString program, word;
    ArgumentText(1, program);
    char path[128];
    PathText(program, path, 127);
    // The command tail: a length byte, the text, CR.
    uint8_t tail[128];
    int n = 0;
    for (uint16_t i = 2; i <= ArgumentCount(); i++) {
        ArgumentText(i, word);
        for (int j = 0; j < word.length && n < 125; j++) tail[1 + n++] = (uint8_t)word.chars[j];
        if (n < 125 && i < ArgumentCount()) tail[1 + n++] = ' ';
    }
    tail[0] = (uint8_t)n;
    tail[1 + n] = '\r';

    // The parameter block: the environment (0: a copy of ours), the command
    // tail and the two file control blocks of our PSP, each as offset and
    // segment.
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    DosRegisters r{};
    r.ax = 0x6200;  // the PSP's segment in BX
    Dos(r);
    uint16_t block[7] = {0, Near(tail), segment, 0x5C, r.bx, 0x6C, r.bx};
    uint32_t ax = 0x4B00, bx = Near(block), dx = Near(path);
    asm volatile("pushl %%ebp\n"
                 "movl %%esp, SavedStack\n"
                 "int $0x21\n"
                 "movw %%cs, %%bx\n"
                 "addw $__data_paragraph, %%bx\n"
                 "movw %%bx, %%ds\n"
                 "movw %%bx, %%es\n"
                 "movw %%bx, %%ss\n"
                 "movl SavedStack, %%esp\n"
                 "popl %%ebp\n"
                 "jnc 1f\n"
                 "movl $0x4C7F, %%eax\n"  // not run at all: 127
                 "int $0x21\n"
                 "1:"
                 : "+a"(ax), "+b"(bx), "+d"(dx)
                 :
                 : "ecx", "esi", "edi", "cc", "memory");

    r = DosRegisters{};
    r.ax = 0x4D00;
    Dos(r);
    Halt((uint8_t)r.ax);
}
