// Standard output: passed on at every write step on a terminal, buffered when
// redirected. A failed or short write is runtime error 101. Where the
// terminal shows characters (os.h) the code page 437 bytes show as theirs;
// anywhere else the bytes go out as they are. A progress line goes to
// standard error when that is a terminal, and is blanked out before
// standard output writes to a terminal.
#include <string.h>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/os.h"
#include "platform/runtime.h"

static char Buffer[4096];
static unsigned Used;
static bool Interactive;
static bool ShowCharacters;
static int ErrorShown = -1;     // standard error is a terminal; -1 until asked
static unsigned ProgressWidth;  // characters of the progress line shown

void StartConsole() { StartOutput(Interactive, ShowCharacters); }

bool ProgressShown() {
    if (ErrorShown < 0) ErrorShown = ErrorIsTerminal() ? 1 : 0;
    return ErrorShown == 1;
}

// A carriage return, the line's width in blanks, and another.
void EraseProgress() {
    if (ProgressWidth == 0) return;
    char blanks[2 + 255];
    unsigned n = 0;
    blanks[n++] = '\r';
    while (n <= ProgressWidth) blanks[n++] = ' ';
    blanks[n++] = '\r';
    WriteError(blanks, n);
    ProgressWidth = 0;
}

void ShowProgress(const char* text, uint16_t count) {
    if (!ProgressShown()) return;
    if (count > 255) count = 255;
    char line[1 + 255];
    unsigned n = 0;
    line[n++] = '\r';
    memcpy(line + n, text, count);
    n += count;
    while (n <= ProgressWidth) line[n++] = ' ';
    WriteError(line, n);
    ProgressWidth = count;
}

// more: the buffer is full in the middle of a write step, which may go on
// with the rest of a UTF-8 sequence that the buffer's end cuts off.
static bool Flush(bool more = false) {
    if (Interactive && Used > 0) EraseProgress();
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
    EraseProgress();
    if (!Flush()) RuntimeError(101);
}

bool PassOnConsole() {
    EraseProgress();
    return Flush();
}
