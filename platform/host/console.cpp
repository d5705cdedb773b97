// Standard output: passed on at every write step on a terminal, buffered when
// redirected. A failed or short write is runtime error 101.
#include <errno.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/runtime.h"

static char Buffer[4096];
static unsigned Used;
static bool Interactive;

void StartConsole() { Interactive = isatty(1) != 0; }

static bool Flush() {
    unsigned done = 0;
    while (done < Used) {
        ssize_t n = write(1, Buffer + done, Used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (unsigned)n;
    }
    Used = 0;
    return true;
}

void ConsoleWrite(const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) {
        if (Used == sizeof Buffer && !Flush()) RuntimeError(101);
        Buffer[Used++] = bytes[i];
    }
}

void ConsoleStepDone() {
    if (Interactive && !Flush()) RuntimeError(101);
}

void FlushConsole() {
    if (!Flush()) RuntimeError(101);
}

bool PassOnConsole() { return Flush(); }
