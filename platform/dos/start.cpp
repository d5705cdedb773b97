// Start-up: the loader has set CS = DS = ES = SS = the PSP and SP to the top
// of the stack. Zero the bss, keep the upper halves of ESP and EBP clear (the
// 16-bit code gcc makes addresses memory through the 32-bit registers), give
// back all memory beyond the 64 KB segment, take Ctrl-Break, run the static
// constructors and then the program.
#include "platform/dos/dos.h"
#include "platform/runtime.h"

asm(".section .start, \"ax\", @progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    cld\n"
    "    movzwl %sp, %esp\n"
    "    xorl %ebp, %ebp\n"
    "    movw $__bss_start, %di\n"
    "    movw $__bss_end, %cx\n"
    "    subw %di, %cx\n"
    "    xorb %al, %al\n"
    "    rep stosb\n"
    "    calll DosStart\n"
    // Ctrl-Break: DOS calls interrupt 23h; end at once with status 255.
    ".globl BreakHandler\n"
    "BreakHandler:\n"
    "    movw $0x4CFF, %ax\n"
    "    int $0x21\n"
    ".text\n");

extern "C" void BreakHandler();

typedef void (*Constructor)();
extern "C" Constructor __init_array_start[], __init_array_end[];

static const uint16_t SegmentParagraphs = 0x1000;

extern "C" [[noreturn]] void DosStart() {
    StartArguments();

    DosRegisters r{};
    r.ax = 0x4A00;  // ES = our PSP already
    r.bx = SegmentParagraphs;
    Dos(r);

    r = DosRegisters{};
    r.ax = 0x2523;
    r.dx = Near((const void*)BreakHandler);
    Dos(r);

    StartConsole();
    for (Constructor* c = __init_array_start; c != __init_array_end; c++) (*c)();
    ProgramMain();
    Halt(0);
}
