// Standard output: passed on at every write step on a terminal, buffered when
// redirected. A failed or short write is runtime error 101. Where the
// terminal shows characters (os.h) the code page 437 bytes show as theirs;
// anywhere else the bytes go out as they are.
#include <string.h>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/os.h"
#include "platform/runtime.h"

static char Buffer[4096];
static unsigned Used;
static bool Interactive;
static bool ShowCharacters;

void StartConsole() { StartOutput(Interactive, ShowCharacters); }

// more: the buffer is full in the middle of a write step, which may go on
// with the rest of a UTF-8 sequence that the buffer's end cuts off.
static bool Flush(bool more = false) {
    if (!ShowCharacters) {
        if (!WriteOutput(Buffer, Used)) return false;
        Used = 0;
        return true;
    }
    static char Shown[3 * sizeof Buffer];
    unsigned taken;
    unsigned n = ShowCodePage437(Buffer, Used, more, Shown, taken);
    if (!WriteOutput(Shown, n)) return false;
    memmove(Buffer, Buffer + taken, Used - taken);
    Used -= taken;
    return true;
}

// Through a full buffer: passed on each time it fills.
static void WriteThrough(const char* bytes, uint16_t count) {
    while (count > 0) {
        if (Used == sizeof Buffer && !Flush(true)) RuntimeError(101);
        unsigned n = sizeof Buffer - Used < count ? sizeof Buffer - Used : count;
        memcpy(Buffer + Used, bytes, n);
        Used += n;
        bytes += n;
        count = (uint16_t)(count - n);
    }
}

void ConsoleWrite(const char* bytes, uint16_t count) {
    if (count > sizeof Buffer - Used) {
        WriteThrough(bytes, count);
        return;
    }
    memcpy(Buffer + Used, bytes, count);
    Used += count;
}

void ConsoleStepDone() {
    if (Interactive && !Flush()) RuntimeError(101);
}

void FlushConsole() {
    if (!Flush()) RuntimeError(101);
}

bool PassOnConsole() { return Flush(); }
