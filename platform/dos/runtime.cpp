// The runtime's ends. A runtime error is written to handle 2 as
// "Runtime error NNN at SSSS:OOOO." with the segment and offset of the call
// that failed, and ends the program with the error number as exit status.
#include "platform/dos/dos.h"
#include "platform/runtime.h"

extern "C" char __stack_bottom[], __stack_top[];

[[noreturn]] static void Terminate(uint8_t status) {
    DosRegisters r{};
    r.ax = (uint16_t)(0x4C00 | status);
    Dos(r);
    __builtin_unreachable();
}

[[noreturn]] void Halt(uint8_t status) {
    FlushConsole();
    Terminate(status);
}

static void HexDigits(char* at, uint16_t value) {
    for (int i = 3; i >= 0; i--) {
        at[i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
}

extern "C" [[noreturn]] __attribute__((regparm(2), used)) void ReportRuntimeError(uint16_t code, uint16_t where) {
    // What the program wrote before still reaches its output, unless that
    // output is what failed.
    if (code != 101) PassOnConsole();
    char line[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    line[14] = (char)('0' + code / 100);
    line[15] = (char)('0' + code / 10 % 10);
    line[16] = (char)('0' + code % 10);
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    HexDigits(line + 21, segment);
    HexDigits(line + 26, where);
    DosRegisters r{};
    r.ax = 0x4000;
    r.bx = 2;
    r.cx = sizeof line - 1;
    r.dx = Near(line);
    Dos(r);
    Terminate((uint8_t)code);
}

// Leaves the failing stack behind: the report runs on a fresh one, so even a
// stack overflow never writes below the stack's bottom.
[[noreturn]] static inline __attribute__((always_inline)) void EndWithRuntimeError(uint16_t code, const void* where) {
    asm volatile("movl %0, %%esp\n"
                 "jmp ReportRuntimeError"
                 :
                 : "i"(__stack_top), "a"((uint32_t)code), "d"((uint32_t)Near(where)));
    __builtin_unreachable();
}

[[noreturn]] void RuntimeError(uint16_t code) { EndWithRuntimeError(code, __builtin_return_address(0)); }

// The bss lies right below the stack. Beyond the caller's own need, room is
// kept for the calls it makes into the console and DOS services, so that an
// overflow is caught before it reaches the data.
static const uint16_t ServiceReserve = 512;

void StackCheck(uint16_t need) {
    uint32_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    if (sp < Near(__stack_bottom) + (uint32_t)need + ServiceReserve) EndWithRuntimeError(202, __builtin_return_address(0));
}
