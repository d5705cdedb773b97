// `twincheck --help` and `--version`. Lines end in LF alone: these texts
// exist only on Linux, for a Linux terminal, pager or grep.
#include "platform/host/host.h"

// Holds the Linux help of twincheck as one constant record: the banner's address, the help text,
// and a command string with the pipe from twinseek. twinseek_help.cpp gives the same name its own
// three values, so a program takes in one of the two. The values go by position and must keep the
// order of LinuxHelp's fields. Adjacent literals join into one string: each piece needs its own
// \n, and a comma between two would push the rest into the next field.
const LinuxHelp ProgramHelp = {
    &CheckerBanner,
    "Usage: twincheck [REPORT] [/b] [/h]\n"
    "       twincheck /c FIRST SECOND\n"
    "\n"
    "Reads a report of twinseek, from the file REPORT or else from standard\n"
    "input, opens every file of every run on the same drives and compares their\n"
    "bytes: which files hold the same bytes, which differ from all others, and\n"
    "which are missing, changed in size since the report, or unreadable.\n"
    "\n"
    "  /b          in place of the verdicts, an sh script that removes the copies:\n"
    "              of each group it keeps the first, and removes each other file\n"
    "              only if cmp -s still finds it the same when the script runs\n"
    "  /c          compare two files: status 0 the same, 1 they differ, 2 unread\n"
    "  /h, /?      the program's own help text, after its banner\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Exit status: 0 when every run is confirmed (its files all hold the same\n"
    "bytes), 1 when a run is in groups (each file has a copy, not all alike) or\n"
    "split (a file differs, is missing, changed, unreadable or not checked), 2\n"
    "when there is no report to check, or not to its end. Drives come from\n"
    "DOS_DRIVES, as for twinseek. For example:\n"
    "\n"
    "  export DOS_DRIVES='C=floppy.img'\n"
    "  twinseek c: | twincheck\n"
    "\n"
    "The output is DOS text: CR LF line ends, code page 437.\n"
    "Full documentation: man twincheck\n",
    "twinseek | twincheck",
};
