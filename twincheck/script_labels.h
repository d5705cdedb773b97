// The labelled blocks that COMMAND.COM's and cmd.exe's removal scripts share
// (twincheck/script_batch.cpp, twincheck/script_cmd.cpp): each copy's block n
// goes to Kn when the check finds a difference, and on at Nn once the copy
// is gone.
#pragma once
#include "twincheck/script_lines.h"

static inline void AddLabel(const char* letter, uint32_t n) {
    Add(letter);
    AddNumber(0, n);
}

// The line after the check: a difference goes to Kn.
static inline void GotoKeptOnDifference(uint32_t n) {
    Add("IF ERRORLEVEL 1 GOTO ");
    AddLabel("K", n);
    EndScriptLine();
}

// Ends the line that goes on at Nn, then Kn: the copy, written by name, told
// and marked as not removed; and Nn.
static inline void EndCopyBlock(void (*name)(const HostName&), const HostName& copy, uint32_t n) {
    AddLabel("N", n);
    EndScriptLine();
    Add(":");
    AddLabel("K", n);
    EndScriptLine();
    Add("ECHO Not removed: ");
    name(copy);
    EndScriptLine();
    Line("SET TWINFAIL=1");
    Add(":");
    AddLabel("N", n);
    EndScriptLine();
}
