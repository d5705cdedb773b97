// The command line's switches, shared by the programs: which of a table a
// switch is, and the report of one that is none of them.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// Which of the count switches in table typed is, in any case; -1 for none.
int SwitchIndex(const ShortString& typed, const Text<2>* table, int count);

// The program's usage, then "Invalid parameter " and what was typed, and the
// bell; the program halts after it.
void WriteInvalidParameter(void (*usage)(), const ShortString& typed);
