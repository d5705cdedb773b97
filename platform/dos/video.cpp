// Interrupt 10h with the whole register set. DS, ES and BP belong to the
// compiled code, so they are saved around the call; DS is loaded last, once
// nothing more is read through it.
#include "platform/dos/dos.h"
#include "platform/video.h"

void VideoInterrupt(const VideoRegisters& registers) {
    VideoRegisters copy = registers;  // on the stack, reached through SS
    uint32_t at = Near(&copy);
    asm volatile("pushl %%ebp\n"
                 "pushw %%ds\n"
                 "pushw %%es\n"
                 "movw %%bx, %%bp\n"
                 "movw 16(%%bp), %%es\n"
                 "movw 0(%%bp), %%ax\n"
                 "movw 4(%%bp), %%cx\n"
                 "movw 6(%%bp), %%dx\n"
                 "movw 10(%%bp), %%si\n"
                 "movw 12(%%bp), %%di\n"
                 "movw 2(%%bp), %%bx\n"
                 "pushw 14(%%bp)\n"
                 "movw 8(%%bp), %%bp\n"
                 "popw %%ds\n"
                 "int $0x10\n"
                 "popw %%es\n"
                 "popw %%ds\n"
                 "popl %%ebp"
                 : "+b"(at)
                 :
                 : "eax", "ecx", "edx", "esi", "edi", "cc", "memory");
}
