// The command line: the switches /h, /?, /b and /c, and the name of the
// report.
#pragma once
#include "common/shortstring.h"

void ParseCommandLine(ShortString& report, bool& help);
void WriteHelp();
bool BannerWanted();
