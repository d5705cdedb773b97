// Standard output through handle 1. On a device (the console) every write
// step goes out at once; to a file the bytes gather in a buffer that is
// written when full and at the end. A write that reports an error, or writes
// fewer bytes than it was given (a full disk), is runtime error 101.
#include "platform/console.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"

static char Buffer[512];
static uint16_t Used;
static bool Device;

void StartConsole() {
    DosRegisters r{};
    r.ax = 0x4400;
    r.bx = 1;
    Dos(r);
    Device = !r.carry && (r.dx & 0x80) != 0;
}

static bool Flush() {
    if (Used == 0) return true;
    DosRegisters r{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = Used;
    r.dx = Near(Buffer);
    Dos(r);
    bool whole = !r.carry && r.ax == Used;
    Used = 0;
    return whole;
}

void ConsoleWrite(const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) {
        if (Used == sizeof Buffer && !Flush()) RuntimeError(101);
        Buffer[Used++] = bytes[i];
    }
}

void ConsoleStepDone() {
    if (Device && !Flush()) RuntimeError(101);
}

void FlushConsole() {
    if (!Flush()) RuntimeError(101);
}

bool PassOnConsole() { return Flush(); }
