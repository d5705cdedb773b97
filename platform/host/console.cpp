// Standard output: passed on at every write step on a terminal, buffered when
// redirected. A failed or short write is runtime error 101. On a terminal
// whose locale is UTF-8 the code page 437 bytes show as their characters;
// anywhere else the bytes go out as they are.
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/runtime.h"

static char Buffer[4096];
static unsigned Used;
static bool Interactive;
static bool ShowCharacters;

// The character set as the C library picks it, LC_ALL first, then LC_CTYPE,
// then LANG; the name of a locale set says it after the dot ("C.UTF-8",
// "en_US.utf8", "de_DE.UTF-8@euro").
static bool LocaleIsUtf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* value = nullptr;
    for (const char* name : names) {
        value = getenv(name);
        if (value != nullptr && *value != 0) break;
    }
    const char* set = value != nullptr ? strchr(value, '.') : nullptr;
    if (set == nullptr) return false;
    char plain[5];  // "UTF-8" in either case, with or without the dash
    unsigned n = 0;
    for (set++; *set != 0 && *set != '@'; set++) {
        if (*set == '-') continue;
        if (n == sizeof plain - 1) return false;
        plain[n++] = (char)tolower((unsigned char)*set);
    }
    plain[n] = 0;
    return strcmp(plain, "utf8") == 0;
}

void StartConsole() {
    Interactive = isatty(1) != 0;
    ShowCharacters = Interactive && LocaleIsUtf8();
}

static bool WriteAll(const char* bytes, unsigned count) {
    unsigned done = 0;
    while (done < count) {
        ssize_t n = write(1, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (unsigned)n;
    }
    return true;
}

// more: the buffer is full in the middle of a write step, which may go on
// with the rest of a UTF-8 sequence that the buffer's end cuts off.
static bool Flush(bool more = false) {
    if (!ShowCharacters) {
        if (!WriteAll(Buffer, Used)) return false;
        Used = 0;
        return true;
    }
    static char Shown[3 * sizeof Buffer];
    unsigned taken;
    unsigned n = ShowCodePage437(Buffer, Used, more, Shown, taken);
    if (!WriteAll(Shown, n)) return false;
    memmove(Buffer, Buffer + taken, Used - taken);
    Used -= taken;
    return true;
}

void ConsoleWrite(const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; i++) {
        if (Used == sizeof Buffer && !Flush(true)) RuntimeError(101);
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
