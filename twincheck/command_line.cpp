// The command line: switches first, then at most one name, the report's.
#include "twincheck/command_line.h"
#include "common/console.h"
#include "common/switches.h"
#include "platform/arguments.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"

// Turns the arguments into the report's name, a help flag and the two mode flags ScriptWanted and
// CompareWanted, and writes the usage and help texts. ParseCommandLine goes through the arguments
// twice, for switches and then for names, and ends the program on a bad one. BannerWanted makes
// its own pass and neither reads nor sets those flags, so it does not depend on parsing having
// been done. Both look switches up in this table and act on the position found.
const Text<2> ValidSwitches[4] = {
    {2, {'/', '?'}},
    {2, {'/', 'h'}},
    {2, {'/', 'b'}},
    {2, {'/', 'c'}},
};
// Positions in ValidSwitches, to be kept in step with its order; 0 and 1 are the two spellings of
// help.
enum { SwitchScript = 2, SwitchCompare = 3 };

static void WriteUsage() {
    Put("Usage: TWINCHECK [Report] [/b] [/h]");
    EndLine();
    // The line-drawing bytes stand under what they explain: counted from 0, column 18 is the R of
    // Report, 28 the b and 33 the h. A change to the first usage line moves them all.
    Put("                  \xB3         \xB3    \xC0\xC4 help");
    EndLine();
    Put("                  \xB3         \xC0\xC4 a removal script in place of the verdicts");
    EndLine();
    Put(" TWINSEEK report \xC4\xD9 (none: standard input)");
    EndLine();
    Put("   or: TWINCHECK /c First Second   compares two files");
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
    Put("\"same file\": the file of an earlier line, by another drive letter, link or");
    EndLine();
    Put("spelling: no copy of it. \"cross-linked\": two entries that share clusters, so");
    EndLine();
    Put("deleting one damages the other. Neither ever counts as a copy.");
    EndLine();
    EndLine();
    Put("ERRORLEVEL 0: every run confirmed. 1: some run in groups or split. 2: the");
    EndLine();
    Put("report cannot be read, or not to its end.");
    EndLine();
    EndLine();
    Put("With /b TWINCHECK writes, in place of its verdicts, a script that removes the");
    EndLine();
    Put("copies: TWINCHECK C.LOG /b > DELCOPY.BAT, then DELCOPY. Of each group of files");
    EndLine();
    Put("with the same bytes it keeps the first in the report's order; it removes a copy");
    EndLine();
    Put("only if TWINCHECK /c still finds it the same when the script runs; delete a");
    EndLine();
    Put("copy's lines in it to keep that copy too.");
    EndLine();
    Put("/c sets ERRORLEVEL 0: the same bytes, 1: they differ, 2: a file cannot be read.");
    EndLine();
}

// Ends with status 2, so a batch file sees a mistyped command line as a report that was not read,
// never as a confirmed one.
[[noreturn]] static void ReportInvalid(const ShortString& typed) {
    WriteInvalidParameter(WriteUsage, typed);
    Halt(StatusNoReport);
}

// A switch begins with "/"; so may a host's path (/home/me/C.LOG), which
// holds a second "/" as no switch does.
static bool IsSwitch(const ShortString& typed) {
    if (CharAt(typed, 1) != '/') return false;
    // Starts past the leading slash: "/b" has no other and is a switch, while "/home/me/C.LOG" is
    // ruled out at character 6. A path with a single slash, such as "/C.LOG", still counts as a
    // switch.
    for (int i = 2; i <= typed.length; i++)
        if (CharAt(typed, i) == '/') return false;
    return true;
}

// Whether the command line asks for a script or a comparison and not for
// help: then no banner comes before the output, which is no report.
bool BannerWanted() {
    bool plain = true;
    uint16_t count = ArgumentCount();
    // The counter is wider than count, since a 16-bit one would wrap at 65535 arguments and never
    // end the loop.
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        int which = SwitchIndex(typed, ValidSwitches, 4);
        // Help outranks the other switches wherever it stands: "/b /h" clears plain first and
        // still returns true here.
        if (which == 0 || which == 1 || Equal(typed, "?")) return true;
        if (which == SwitchScript || which == SwitchCompare) plain = false;
    }
    return plain;
}

// Sets every result afresh before reading, so nothing of an earlier value remains. In compare mode
// without help, report stays empty and the names are left unchecked.
void ParseCommandLine(ShortString& report, bool& help) {
    Clear(report);
    help = false;
    ScriptWanted = false;
    CompareWanted = false;
    uint16_t count = ArgumentCount();
    bool named = false;
    // Switches first, so that a bad switch is told whatever stands before it.
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (!IsSwitch(typed)) continue;
        int which = SwitchIndex(typed, ValidSwitches, 4);
        // Only arguments that pass IsSwitch get here, so a negative index means an unknown switch,
        // not a name.
        if (which < 0) ReportInvalid(typed);
        if (which == SwitchScript)
            ScriptWanted = true;
        else if (which == SwitchCompare)
            CompareWanted = true;
        else
            help = true;
    }
    // The names to compare may hold blanks: the compare mode takes them as
    // the shell hands them over.
    if (CompareWanted && !help) return;
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (IsSwitch(typed)) continue;
        // A second name is an error unless help was asked for: "A.LOG B.LOG" stops at B.LOG, but
        // with "/h" added the first name is kept and the second ignored.
        if (named && !help) ReportInvalid(typed);
        if (!named) Store(report, typed);
        named = true;
    }
    // A bare "?" has no slash, so it passes through the second loop as a name and is turned into a
    // request for help only here.
    if (Equal(report, "?")) help = true;
}
