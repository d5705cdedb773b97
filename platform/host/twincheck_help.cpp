// `twincheck --help` and `--version`. Lines end in LF alone: these texts
// exist only on Linux, for a Linux terminal, pager or grep.
#include "platform/host/host.h"
#include "twincheck/checker.h"

const LinuxHelp ProgramHelp = {
    &CheckerBanner,
    "Usage: twincheck [REPORT] [/h]\n"
    "\n"
    "Reads a report of twinseek, from the file REPORT or else from standard\n"
    "input, opens every file of every run on the same drives and compares their\n"
    "bytes: which files hold the same bytes, which differ from all others, and\n"
    "which are missing, changed in size since the report, or unreadable.\n"
    "\n"
    "  /h, /?      the program's own help text, after its banner\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Exit status: 0 when every run is confirmed, 1 when a run is split (a file\n"
    "differs, is missing, changed or unreadable), 2 when there is no report to\n"
    "check. Drives come from DOS_DRIVES, as for twinseek. For example:\n"
    "\n"
    "  export DOS_DRIVES='C=floppy.img'\n"
    "  twinseek c: | twincheck\n"
    "\n"
    "The output is DOS text: CR LF line ends, code page 437.\n"
    "Full documentation: man twincheck\n",
    "twinseek | twincheck",
};
