// READSUM.EXE: the file service on DOS. One line, "STATUS BYTES ADLER":
// done, missing, nohandle or unreadable, the bytes read and their Adler-32
// in hex; the exit status is the status's number.
//   READSUM PATH [BLOCK]   a file by its path, BLOCK bytes a read (default 4096)
//   READSUM -i [BLOCK]     standard input
//   READSUM -m PATH        opens PATH again and again without closing:
//                          "opened N nohandle", then closes one and opens
//                          it once more: "again done"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/runtime.h"

static const char* const StatusNames[] = {"done", "missing", "nohandle", "unreadable"};
static const uint16_t BufferBytes = 16384;
static uint8_t Buffer[BufferBytes];
static uint16_t Handles[256];

static void Put(const char* text) { ConsoleWrite(text, (uint16_t)LiteralLength(text)); }

static void PutNumber(int32_t n) {
    ShortString text;
    Clear(text);
    AppendNumber(text, n);
    ConsoleWrite(text.chars, text.length);
}

static void PutHex(uint32_t n) {
    char digits[8];
    for (int i = 7; i >= 0; i--, n >>= 4) digits[i] = "0123456789ABCDEF"[n & 15];
    ConsoleWrite(digits, 8);
}

[[noreturn]] static void End(FileStatus status, uint32_t bytes, uint32_t sum) {
    Put(StatusNames[status]);
    Put(" ");
    PutNumber((int32_t)bytes);
    Put(" ");
    PutHex(sum);
    Put("\r\n");
    Halt((uint8_t)status);
}

static uint16_t Block(uint16_t n) {
    ShortString text;
    ArgumentText(n, text);
    uint32_t block = 0;
    for (int i = 0; i < text.length && block <= BufferBytes; i++) block = block * 10 + (uint8_t)(text.chars[i] - '0');
    return block >= 1 && block <= BufferBytes ? (uint16_t)block : 4096;
}

[[noreturn]] static void ReadAll(uint16_t handle, uint16_t block) {
    uint32_t a = 1, b = 0, total = 0;
    for (;;) {
        uint32_t got = 0;
        FileStatus status = FileRead(handle, Buffer, block, got);
        for (uint16_t i = 0; i < got; i++) {
            a = (a + Buffer[i]) % 65521;
            b = (b + a) % 65521;
        }
        total += got;
        if (status != FileDone || got < block) {
            FileClose(handle);
            End(status, total, b << 16 | a);
        }
    }
}

static void OpenMany(const ShortString& path) {
    uint16_t count = 0;
    FileStatus status = FileDone;
    while (count < 256 && (status = FileOpen(path, Handles[count])) == FileDone) count++;
    Put("opened ");
    PutNumber(count);
    Put(" ");
    Put(StatusNames[status]);
    Put("\r\n");
    if (count > 0) {
        FileClose(Handles[count - 1]);
        Put("again ");
        Put(StatusNames[FileOpen(path, Handles[count - 1])]);
        Put("\r\n");
    }
    for (uint16_t i = 0; i < count; i++) FileClose(Handles[i]);
}

void ProgramMain() {
    ShortString first, path;
    ArgumentText(1, first);
    ArgumentText(2, path);
    uint16_t handle = 0;
    if (Equal(first, "-i")) ReadAll(FileStandardInput(), Block(2));
    if (Equal(first, "-m")) {
        OpenMany(path);
        Halt(0);
    }
    FileStatus status = FileOpen(first, handle);
    if (status != FileDone) End(status, 0, 1);
    ReadAll(handle, Block(2));
}
