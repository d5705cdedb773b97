// Standard output through handle 1. On a device (the console) every write
// step goes out at once; to a file the bytes gather in a buffer that is
// written when full and at the end. A write that reports an error, or writes
// fewer bytes than it was given (a full disk), is runtime error 101.
// A progress line goes to standard error (handle 2) when that is the
// console, and is blanked out before standard output writes to the screen.
#include "platform/console.h"
#include "platform/dos/dos.h"
#include "platform/runtime.h"

static char Buffer[512];
static uint16_t Used;
static bool Device;
static bool OutputOnConsole, ErrorOnConsole;
static uint8_t ProgressWidth;  // characters of the progress line on the screen

// The device information of a handle (IOCTL 4400h); 0 for a file.
static uint16_t DeviceBits(uint16_t handle) {
    DosRegisters r{};
    r.ax = 0x4400;
    r.bx = handle;
    Dos(r);
    return !r.carry && (r.dx & 0x80) != 0 ? (uint16_t)(r.dx | 0x80) : 0;
}

void StartConsole() {
    uint16_t output = DeviceBits(1);
    Device = output != 0;
    // The console's output device answers with bit 1 set.
    OutputOnConsole = (output & 0x02) != 0;
    ErrorOnConsole = (DeviceBits(2) & 0x02) != 0;
}

static void WriteError(const char* bytes, uint16_t count) {
    DosRegisters r{};
    r.ax = 0x4000;
    r.bx = 2;
    r.cx = count;
    r.dx = Near(bytes);
    Dos(r);
}

// A carriage return, the line's width in blanks, and another.
static void EraseProgress() {
    if (ProgressWidth == 0) return;
    char blanks[82];
    uint16_t n = 0;
    blanks[n++] = '\r';
    while (n <= ProgressWidth) blanks[n++] = ' ';
    blanks[n++] = '\r';
    WriteError(blanks, n);
    ProgressWidth = 0;
}

bool ProgressShown() { return ErrorOnConsole; }

void ShowProgress(const char* text, uint16_t count) {
    if (!ErrorOnConsole) return;
    if (count > 79) count = 79;
    char line[81];
    uint16_t n = 0;
    line[n++] = '\r';
    for (uint16_t i = 0; i < count; i++) line[n++] = text[i];
    while (n <= ProgressWidth) line[n++] = ' ';
    WriteError(line, n);
    ProgressWidth = (uint8_t)count;
}

static bool Flush() {
    if (Used == 0) return true;
    if (OutputOnConsole) EraseProgress();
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
    EraseProgress();
    if (!Flush()) RuntimeError(101);
}

bool PassOnConsole() {
    EraseProgress();
    return Flush();
}
