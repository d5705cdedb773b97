// The command line: switches first, then the device arguments.
#include "twinseek/command_line.h"
#include "common/console.h"
#include "common/switches.h"
#include "platform/arguments.h"
#include "platform/runtime.h"
#include "twinseek/finder.h"

// Reads the arguments in two separate passes, so switches and devices may be mixed in any order:
// ParseSwitches takes those that begin with a slash, ParseDeviceArgs the others. ParseSwitches has
// to run first, since it resets help, while ParseDeviceArgs only ever sets it. The order of this
// table is fixed by the tests on the index in ParseSwitches.
const Text<2> ValidSwitches[3] = {
    {2, {'/', 's'}},
    {2, {'/', '?'}},
    {2, {'/', 'h'}},
};

void WriteUsage() {
    Put("Usage: TWINSEEK [Device:] [SecondDevice:] [/h] [/s]");
    EndLine();
    Put("                                      help \xC4\xD9    \xB3 ");
    EndLine();
    Put("  Size only, without datestamp as the criterion \xC4\xD9 ");
    EndLine();
}

void WriteHelp() {
    EndLine();
    WriteUsage();
    EndLine();
    Put("This program searches through disk(s) for multiple occurrences of files of");
    EndLine();
    Put("same size and datetime stamps. The multiple file runs will be displayed on");
    EndLine();
    Put("the screen with the path, date and time information.");
    EndLine();
    EndLine();
    Put("You can redirect the output to a file. E.g. use TWINSEEK C: /S > C.LOG");
    EndLine();
    EndLine();
    Put("TWINSEEK can handle up to ");
    PutNumber(FileTableEntries);
    Put(" files. If there are more files than that,");
    EndLine();
    Put("the program will finally abort cleanly.");
    EndLine();
}

void ParseSwitches(bool& size, bool& help) {
    size = false;
    help = false;
    uint16_t count = ArgumentCount();
    // The counter is wider than the count, so the loop ends even at a count of 65535, where a
    // 16-bit one would wrap to 0.
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (CharAt(typed, 1) != '/') continue;
        int which = SwitchIndex(typed, ValidSwitches, 3);
        if (which < 0) {
            // One unknown switch ends the run, even when valid ones came before it.
            WriteInvalidParameter(WriteUsage, typed);
            Halt(0);
        }
        if (which == 0) size = true;
        if (which == 1) help = true;
        if (which == 2) help = true;
    }
}

// Both texts come back empty when no device is typed; a third device and those after it are
// counted but dropped.
void ParseDeviceArgs(ShortString& first, ShortString& second, bool& two, bool& help) {
    Clear(first);
    Clear(second);
    two = false;
    // Wide enough for every argument the platform can hand over, so the count
    // never wraps round to overwrite the first device.
    uint32_t devices = 0;
    uint16_t count = ArgumentCount();
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (CharAt(UpperCaseText(typed), 1) == '/') continue;
        devices++;
        if (devices == 1) Store(first, typed);
        if (devices == 2) {
            Store(second, typed);
            two = true;
        }
    }
    // A question mark without a slash arrives here as the first device, so it is turned into a
    // request for help.
    if (Equal(first, "?")) help = true;
}
