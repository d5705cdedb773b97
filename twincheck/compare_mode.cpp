// The names come as the shell hands them over, so a host's names with
// blanks in them reach the comparison whole. Two names of one file, or two
// files that share clusters, are never the same bytes to it: a script that
// asks before it removes the one would lose the other (a link or a SUBST
// made after the script was written).
#include "twincheck/compare_mode.h"
#include "common/console.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/runtime.h"
#include "platform/script_names.h"
#include "twincheck/compare.h"

enum : uint8_t { CompareSame = 0, CompareDiffer = 1, CompareUnreadable = 2 };

static const uint16_t BlockBytes = 4096;

struct CompareMemory {
    HostName names[2];
    uint8_t blocks[2][BlockBytes];
};
static_assert(sizeof(CompareMemory) <= PoolBytes, "the compare mode works in the comparison's pool");
static HostName* Names;

static void PutName(const HostName& name) { ConsoleWrite(name.chars, name.length); }

[[noreturn]] static void Unreadable(int which, FileStatus status) {
    PutName(Names[which]);
    Put(status == FileMissing ? " not found" : " cannot be read");
    EndLine();
    Halt(CompareUnreadable);
}

[[noreturn]] static void Verdict(uint8_t status, const char* words) {
    PutName(Names[0]);
    Put(" and ");
    PutName(Names[1]);
    Put(words);
    EndLine();
    Halt(status);
}

void CompareNamedFiles() {
    CompareMemory& memory = *(CompareMemory*)SparePool();
    Names = memory.names;
    // The names are the two arguments that are not the switch.
    int found = 0;
    bool extra = false;
    for (uint16_t n = 1; n <= HostArgumentCount(); n++) {
        HostName word;
        if (!HostArgument(n, word)) extra = true;
        bool isSwitch = word.length == 2 && word.chars[0] == '/' && (word.chars[1] | 0x20) == 'c';
        if (isSwitch) continue;
        if (found < 2) Names[found] = word;
        found++;
    }
    if (found != 2 || extra) {
        Put("TWINCHECK /c needs two files");
        EndLine();
        Beep();
        Halt(CompareUnreadable);
    }
    uint16_t handles[2];
    FileIdentity identities[2];
    for (int i = 0; i < 2; i++) {
        FileStatus status = FileOpenHost(Names[i], handles[i], identities[i]);
        if (status != FileDone) Unreadable(i, status);
    }
    if (KinshipOf(identities[0], identities[1]) != FilesApart) Verdict(CompareDiffer, " are one file");
    for (;;) {
        uint32_t got[2];
        for (int i = 0; i < 2; i++) {
            FileStatus status = FileRead(handles[i], memory.blocks[i], BlockBytes, got[i]);
            if (status != FileDone) Unreadable(i, status);
        }
        if (got[0] != got[1] || __builtin_memcmp(memory.blocks[0], memory.blocks[1], got[0]) != 0) Verdict(CompareDiffer, " differ");
        if (got[0] < BlockBytes) break;
    }
    for (int i = 0; i < 2; i++) FileClose(handles[i]);
    Verdict(CompareSame, " hold the same bytes");
}
