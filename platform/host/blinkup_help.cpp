// `blinkup --help` and `--version`. Lines end in LF alone: these texts exist
// only on Linux, for a Linux terminal, pager or grep.
#include "platform/host/host.h"

const LinuxHelp ProgramHelp = {
    &CursorBanner,
    "Usage: blinkup [TOP BOTTOM] [/d] [/h]\n"
    "\n"
    "Sets the cursor shape from a PC text cursor's top and bottom scan line,\n"
    "0 to 127 each, decimal or $hexadecimal; /d alone sets 6 and 7, and an\n"
    "empty command line shows the help screen. The terminal's cursor\n"
    "controls go to /dev/tty, never to standard output.\n"
    "\n"
    "  /d          the common shape, 6 and 7\n"
    "  /h, ?       the program's own help screen\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "  blinkup 0 7     a blinking block\n"
    "  blinkup 6 7     a blinking underline\n"
    "  blinkup 32 32   no cursor\n"
    "\n"
    "Full documentation: man blinkup\n",
    nullptr,
};
