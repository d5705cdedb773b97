// Host start-up: the command line split DOS-style, the runtime's ends, the
// stack budget, the Linux --help and --version, and the hint to a folder
// named where a drive belongs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/host/os.h"
#include "platform/runtime.h"
#include "platform/script_names.h"

static std::vector<std::string> Arguments;
static std::vector<std::string> ShellWords;  // as the shell handed them over
static const char* StackBase;

// The host's own stack is far larger than a DOS program's; this budget only
// turns a runaway recursion into runtime error 202 before the host faults.
static const long HostStackBudget = 1L << 20;

uint16_t ArgumentCount() {
    return Arguments.size() > 65535 ? 65535 : (uint16_t)Arguments.size();
}

void ArgumentText(uint16_t n, ShortString& text) {
    Clear(text);
    if (n >= 1 && n <= Arguments.size()) {
        const std::string& a = Arguments[n - 1];
        AppendBytes(text, a.data(), (int)a.size());
    }
}

uint16_t HostArgumentCount() { return ShellWords.size() > 65535 ? 65535 : (uint16_t)ShellWords.size(); }

bool HostArgument(uint16_t n, HostName& name) {
    name.length = 0;
    if (n < 1 || n > ShellWords.size() || ShellWords[n - 1].size() > HostNameMost) return false;
    const std::string& word = ShellWords[n - 1];
    memcpy(name.chars, word.data(), word.size());
    name.length = (uint16_t)word.size();
    return true;
}

// Splits the command tail at every byte of code 32 or below, as DOS hands a
// program its command line.
static void SplitCommandTail(const std::string& tail) {
    std::string word;
    for (size_t i = 0; i <= tail.size(); i++) {
        unsigned char c = i < tail.size() ? (unsigned char)tail[i] : 0;
        if (c > 32) {
            word += (char)c;
            continue;
        }
        if (!word.empty()) Arguments.push_back(word.size() > 255 ? word.substr(0, 255) : word);
        word.clear();
    }
}

[[noreturn]] void Halt(uint8_t status) {
    FlushConsole();
    exit(status);
}

// What the program wrote before the error still reaches its output, unless
// that output is what failed.
[[noreturn]] static void EndWithRuntimeError(uint16_t code, const void* where) {
    if (code != 101) PassOnConsole();
    unsigned long at = (unsigned long)((const char*)where - ImageStart());
    char line[64];
    int n = snprintf(line, sizeof line, "Runtime error %03u at %04lX:%04lX.\r\n", (unsigned)code,
                     (at >> 16) & 0xFFFF, at & 0xFFFF);
    WriteError(line, (unsigned)n);
    _Exit(code);
}

[[noreturn]] void RuntimeError(uint16_t code) { EndWithRuntimeError(code, __builtin_return_address(0)); }

void StackCheck(uint16_t need) {
    char here;
    if (StackBase - &here + need > HostStackBudget) EndWithRuntimeError(202, __builtin_return_address(0));
}

static void Say(const char* text) { ConsoleWrite(text, (uint16_t)strlen(text)); }

// Only the whole command line `--version` or `--help` is answered here; any
// other, "--help x" or /h included, goes to the program as on DOS.
static void AnswerLinuxOptions(int argc, char** argv) {
    if (ProgramHelp.Banner == nullptr) return;
    std::string sole = SoleArgument(argc, argv);
    if (sole == "--version") {
        Say(ProgramHelp.Banner->Title);
        Say(" ");
        Say(ProgramHelp.Banner->Version);
        Say("\n");
        Halt(0);
    }
    if (sole == "--help") {
        Say(ProgramHelp.Usage);
        Halt(0);
    }
}

int main(int argc, char** argv) {
    char base;
    StackBase = &base;
    StartHost();
    SplitCommandTail(CommandTail(argc, argv));
    ShellWords = ShellArguments(argc, argv);
    StartConsole();
    AnswerLinuxOptions(argc, argv);
    HintMappedDrives(Arguments);
    StartDrives();
    ProgramMain();
    Halt(0);
}
