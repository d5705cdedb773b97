// The file service from the command line: a file's bytes on standard output,
// then one line on standard error, "STATUS BYTES" (done, missing, nohandle
// or unreadable, and the bytes read), with the status's number as the exit
// status.
//   readfile PATH [BLOCK [hold]]   a DOS path on the drives (FileOpen), read
//                                  BLOCK bytes at a time (default 4096); with
//                                  hold, waits for a line on standard input
//                                  after the first block
//   readfile -n NAME [BLOCK]       a host file by name (FileOpenNamed)
//   readfile -i [BLOCK]            standard input
//   readfile -m PATH               opens PATH again and again without closing:
//                                  "opened N" and the status that ended it,
//                                  then closes one and opens it once more
// In PATH and NAME, %XX stands for the byte XX (hex): %20 a blank. The
// bytes go out through the console service, as they are on every host.
#include <stdio.h>
#include <stdlib.h>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/host/host.h"
#include "platform/runtime.h"

static const char* const StatusNames[] = {"done", "missing", "nohandle", "unreadable"};

static ShortString Argument(int n) {
    ShortString text;
    ArgumentText((uint16_t)n, text);
    return text;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static ShortString Unescaped(const ShortString& text) {
    ShortString out;
    Clear(out);
    for (int i = 0; i < text.length; i++) {
        int high = i + 2 < text.length ? HexDigit(text.chars[i + 1]) : -1;
        int low = i + 2 < text.length ? HexDigit(text.chars[i + 2]) : -1;
        if (text.chars[i] == '%' && high >= 0 && low >= 0) {
            AppendChar(out, (char)(high * 16 + low));
            i += 2;
        } else {
            AppendChar(out, text.chars[i]);
        }
    }
    return out;
}

static uint16_t BlockArgument(int n) {
    if (ArgumentCount() < n) return 4096;
    ShortString text = Argument(n);
    char digits[256];
    snprintf(digits, sizeof digits, "%.*s", text.length, text.chars);
    long block = strtol(digits, nullptr, 10);
    return block >= 1 && block <= 65535 ? (uint16_t)block : 4096;
}

static void Put(const char* text) { ConsoleWrite(text, (uint16_t)LiteralLength(text)); }

[[noreturn]] static void End(FileStatus status, unsigned long bytes) {
    FlushConsole();
    fprintf(stderr, "%s %lu\n", StatusNames[status], bytes);
    Halt((uint8_t)status);
}

static uint8_t Buffer[65535];

[[noreturn]] static void ReadAll(uint16_t handle, uint16_t block, bool hold) {
    unsigned long total = 0;
    for (bool first = true;; first = false) {
        uint32_t got = 0;
        FileStatus status = FileRead(handle, Buffer, block, got);
        ConsoleWrite((const char*)Buffer, (uint16_t)got);
        total += got;
        if (status != FileDone || got < block) {
            FileClose(handle);
            End(status, total);
        }
        if (first && hold) {
            FlushConsole();
            char line[16];
            if (fgets(line, sizeof line, stdin) == nullptr) break;
        }
    }
    End(FileDone, total);
}

static void OpenMany(const ShortString& path) {
    static uint16_t handles[1024];
    int count = 0;
    FileStatus status = FileDone;
    while (count < 1024) {
        status = FileOpen(path, handles[count]);
        if (status != FileDone) break;
        count++;
    }
    char line[64];
    snprintf(line, sizeof line, "opened %d %s\n", count, StatusNames[status]);
    Put(line);
    if (count > 0) {
        FileClose(handles[count - 1]);
        status = FileOpen(path, handles[count - 1]);
        Put("again ");
        Put(StatusNames[status]);
        Put("\n");
    }
    for (int i = 0; i < count; i++) FileClose(handles[i]);
}

void ProgramMain() {
    ShortString first = Argument(1);
    uint16_t handle = 0;
    if (Equal(first, "-i")) {
        ReadAll(FileStandardInput(), BlockArgument(2), false);
    } else if (Equal(first, "-n") && ArgumentCount() >= 2) {
        FileStatus status = FileOpenNamed(Unescaped(Argument(2)), handle);
        if (status != FileDone) End(status, 0);
        ReadAll(handle, BlockArgument(3), false);
    } else if (Equal(first, "-m") && ArgumentCount() == 2) {
        OpenMany(Unescaped(Argument(2)));
    } else if (ArgumentCount() >= 1 && first.chars[0] != '-') {
        FileStatus status = FileOpen(Unescaped(first), handle);
        if (status != FileDone) End(status, 0);
        ReadAll(handle, BlockArgument(2), ArgumentCount() >= 3 && Equal(Argument(3), "hold"));
    } else {
        fprintf(stderr, "usage: readfile PATH [BLOCK [hold]] | -n NAME [BLOCK] | -i [BLOCK] | -m PATH\n");
        Halt(9);
    }
}
