// Switches, device arguments, usage lines and help text.
#pragma once
#include "common/shortstring.h"

extern const Text<2> ValidSwitches[3];

void WriteUsage();
void WriteHelp();
void ParseSwitches(bool& size, bool& help);
void ParseDeviceArgs(ShortString& first, ShortString& second, bool& two, bool& help);
