// Start-up: the loader has set CS = DS = ES = the PSP (the code follows it,
// at 100h), SS to the data segment and SP to the top of the stack. First
// make sure that the processor is a 386 or later: the code gcc makes uses the
// 386's 32-bit registers from its first instruction, so the check is 8086
// code, and on an older processor the program says so on handle 2 and ends
// with errorlevel 1. Then load DS and ES from SS (the code gcc makes takes
// SS = DS = ES), zero the bss, keep the upper halves of ESP and EBP clear
// (the 16-bit code gcc makes addresses memory through the 32-bit registers),
// take the command tail from the PSP, give back all memory beyond the stack's
// top, take Ctrl-Break, run the static constructors and then the program.
#include "platform/dos/dos.h"
#include "platform/runtime.h"

// FLAGS bits 12 to 15 read back set on an 8086 or 80186 whatever is stored
// (the bits of __older_bits, F000h); an 80286 in real mode clears bits 12 to
// 14 (I/O privilege and nested task) whatever is stored, a 386 keeps them (in
// virtual-8086 mode under a memory manager at least the nested-task bit). A
// processor that keeps none of the bits of __processor_bits (7000h) is older
// than a 386. The tests' builds that refuse every processor set one of the two
// (see cmake/dos.cmake).
// Everything up to ProcessorChecked is 8086 code, as
// tests/dos/processor_check.py verifies.
asm(".section .start, \"ax\", @progbits\n"
    ".code16\n"
    ".globl _start\n"
    "_start:\n"
    "    pushf\n"
    "    pop %ax\n"
    "    mov %ax, %cx\n"
    "    and $0x0FFF, %ax\n"
    "    push %ax\n"
    "    popf\n"
    "    pushf\n"
    "    pop %ax\n"
    "    and $__older_bits, %ax\n"
    "    cmp $__older_bits, %ax\n"
    "    je OlderProcessor\n"
    "    mov %cx, %ax\n"
    "    or $0xF000, %ax\n"
    "    push %ax\n"
    "    popf\n"
    "    pushf\n"
    "    pop %ax\n"
    "    push %cx\n"
    "    popf\n"
    "    test $__processor_bits, %ax\n"
    "    jnz ProcessorChecked\n"
    "OlderProcessor:\n"
    "    push %ss\n"  // the line lies in the data segment
    "    pop %ds\n"
    "    mov $0x40, %ah\n"
    "    mov $2, %bx\n"
    "    mov $ProcessorLineEnd - ProcessorLine, %cx\n"
    "    mov $ProcessorLine, %dx\n"
    "    int $0x21\n"
    "    mov $0x4C01, %ax\n"
    "    int $0x21\n"
    "ProcessorChecked:\n"
    ".code16gcc\n"
    "    cld\n"
    "    movzwl %sp, %esp\n"
    "    xorl %ebp, %ebp\n"
    "    movw %ds, %dx\n"  // the PSP
    "    movw %ss, %ax\n"
    "    movw %ax, %ds\n"
    "    movw %ax, %es\n"
    "    movw $__bss_start, %di\n"
    "    movw $__bss_end, %cx\n"
    "    subw %di, %cx\n"
    "    xorb %al, %al\n"
    "    rep stosb\n"
    "    movzwl %dx, %eax\n"
    "    calll DosStart\n"
    // Ctrl-Break: DOS calls interrupt 23h; end at once with status 255. It
    // reads no data, so DS may be anything.
    ".globl BreakHandler\n"
    "BreakHandler:\n"
    "    movw $0x4CFF, %ax\n"
    "    int $0x21\n"
    ".section .rodata\n"
    "ProcessorLine:\n"
    "    .ascii \"" PROGRAM_NAME " needs an 80386 or later processor.\\r\\n\"\n"
    "ProcessorLineEnd:\n"
    ".text\n");

extern "C" void BreakHandler();

typedef void (*Constructor)();
extern "C" Constructor __init_array_start[], __init_array_end[];
extern "C" [[noreturn]] __attribute__((regparm(1), used)) void DosStart(uint16_t prefix) {
    StartArguments(prefix);

    // 4Ah resizes the block at ES.
    uint16_t ax = 0x4A00, bx = (uint16_t)(uintptr_t)__program_paragraphs;
    asm volatile("pushw %%es\n"
                 "movw %w2, %%es\n"
                 "int $0x21\n"
                 "popw %%es"
                 : "+a"(ax), "+b"(bx)
                 : "r"(prefix)
                 : "cc", "memory");

    // 2523h takes the handler at DS:DX, and it lies in the code segment.
    ax = 0x2523;
    asm volatile("pushw %%ds\n"
                 "pushw %%cs\n"
                 "popw %%ds\n"
                 "int $0x21\n"
                 "popw %%ds"
                 : "+a"(ax)
                 : "d"(Near((const void*)BreakHandler))
                 : "cc", "memory");

    StartConsole();
    for (Constructor* c = __init_array_start; c != __init_array_end; c++) (*c)();
    ProgramMain();
    Halt(0);
}
