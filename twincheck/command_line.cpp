// The command line: switches first, then at most one name, the report's.
#include "twincheck/command_line.h"
#include "common/console.h"
#include "platform/arguments.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"

const Text<2> ValidSwitches[2] = {
    {2, {'/', '?'}},
    {2, {'/', 'h'}},
};

static void WriteUsage() {
    Put("Usage: TWINCHECK [Report] [/h]");
    EndLine();
    Put("                  \xB3   help \xC4\xD9");
    EndLine();
    Put(" TWINSEEK report \xC4\xD9 (none: standard input)");
    EndLine();
}

void WriteHelp() {
    EndLine();
    WriteUsage();
    EndLine();
    Put("This program reads a report of TWINSEEK and compares the files of every run");
    EndLine();
    Put("byte for byte. TWINSEEK lists files of the same size and datetime stamp, a");
    EndLine();
    Put("guess about their contents; TWINCHECK tells which files of a run hold the");
    EndLine();
    Put("same bytes, which differ, and which are missing, changed or unreadable.");
    EndLine();
    EndLine();
    Put("E.g. use TWINSEEK C: > C.LOG, then TWINCHECK C.LOG (or a pipe, where DOS has");
    EndLine();
    Put("one: TWINSEEK C: | TWINCHECK)");
    EndLine();
    EndLine();
    Put("A group is the files of one run that hold the same bytes, shown as \"same N\".");
    EndLine();
    Put("A run is confirmed when its files form one group; in groups when they form");
    EndLine();
    Put("several and every file is in one; split when some file is in none (it");
    EndLine();
    Put("differs, is missing, changed, unreadable or not checked).");
    EndLine();
    EndLine();
    Put("ERRORLEVEL 0: every run confirmed. 1: some run in groups or split. 2: the");
    EndLine();
    Put("report cannot be read, or not to its end.");
    EndLine();
}

static void ReportInvalidParameter(const ShortString& typed) {
    EndLine();
    WriteUsage();
    EndLine();
    Put("Invalid parameter ");
    Put(typed);
    EndLine();
    Beep();
    Halt(StatusNoReport);
}

// A switch begins with "/"; so may a host's path (/home/me/C.LOG), which
// holds a second "/" as no switch does.
static bool IsSwitch(const ShortString& typed) {
    if (CharAt(typed, 1) != '/') return false;
    for (int i = 2; i <= typed.length; i++)
        if (CharAt(typed, i) == '/') return false;
    return true;
}

void ParseCommandLine(ShortString& report, bool& help) {
    Clear(report);
    help = false;
    uint16_t count = ArgumentCount();
    bool named = false;
    // Switches first, so that a bad switch is told whatever stands before it.
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (!IsSwitch(typed)) continue;
        ShortString lowered = LowerCaseText(typed);
        bool valid = false;
        for (int k = 0; k < 2; k++)
            if (Equal(lowered, ValidSwitches[k])) valid = true;
        if (!valid) ReportInvalidParameter(typed);
        help = true;
    }
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (IsSwitch(typed)) continue;
        if (named && !help) ReportInvalidParameter(typed);
        if (!named) Store(report, typed);
        named = true;
    }
    if (Equal(report, "?")) help = true;
}
