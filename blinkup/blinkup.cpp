// BLINKUP: the main sequence. Help is decided before any number is read.
#include "blinkup/blinkup.h"
#include "platform/arguments.h"
#include "platform/runtime.h"

bool CursorHelpWanted = false;
uint8_t TopScanLine = 0;
uint8_t BottomScanLine = 0;

void ProgramMain() {
    if (ArgumentCount() == 0) WriteCursorHelp();
    ShortString first;
    ArgumentText(1, first);
    if (Equal(first, "?")) WriteCursorHelp();
    ParseCursorSwitches(CursorHelpWanted);
    if (CursorHelpWanted) WriteCursorHelp();
    ParseScanLines(TopScanLine, BottomScanLine);
    SetCursorShape(TopScanLine, BottomScanLine);
    Halt(0);
}
