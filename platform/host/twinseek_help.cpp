// `twinseek --help` and `--version`. Lines end in LF alone: these texts exist
// only on Linux, for a Linux terminal, pager or grep.
#include "platform/host/host.h"

const LinuxHelp ProgramHelp = {
    &FinderBanner,
    "Usage: twinseek [DEVICE:] [SECOND_DEVICE:] [/s] [/h]\n"
    "\n"
    "Walks every directory of one drive, or of two, and lists every run of\n"
    "files that share size and date-time stamp, or size alone with /s.\n"
    "\n"
    "  /s          size alone decides; the stamp is not compared\n"
    "  /h, /?      the program's own help text, after its banner\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Drives come from DOS_DRIVES: LETTER=PATH entries separated by ';', each\n"
    "PATH a FAT12/16/32 disk image or a folder; the first is the current drive.\n"
    "Without DOS_DRIVES, drive C: is the current directory. For example:\n"
    "\n"
    "  DOS_DRIVES='C=floppy.img;D=/home/me/old' twinseek c: d: >report.txt\n"
    "\n"
    "The report is DOS text: CR LF line ends, code page 437.\n"
    "Full documentation: man twinseek\n",
    "twinseek",
};
