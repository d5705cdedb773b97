// BLINKUP: sets the text-mode cursor's top and bottom scan line through one
// video BIOS call and exits. A run that succeeds writes nothing.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// Program-wide values, owned by the main sequence.
extern bool CursorHelpWanted;
extern uint8_t TopScanLine;
extern uint8_t BottomScanLine;

// The accepted switches, matched whole after lowering.
extern const Text<2> CursorSwitches[2];

// Sets help when /h is on the command line; ends the program on an invalid switch.
void ParseCursorSwitches(bool& help);

// Returns only with both values in 0..127; every failure ends the program.
void ParseScanLines(uint8_t& top, uint8_t& bottom);

void WriteCursorUsage();
[[noreturn]] void WriteCursorHelp();

// Interrupt 10h, function 01h: CH = top, CL = bottom, every other register zero.
void SetCursorShape(uint8_t top, uint8_t bottom);
