// Standard output. Items are handed over with ConsoleWrite and a write step is
// closed with ConsoleStepDone, which passes the step on at once when the output
// is the console and checks the output's state. A failed write never returns:
// it ends the program with runtime error 101.
#pragma once
#include <stdint.h>

void ConsoleWrite(const char* bytes, uint16_t count);
void ConsoleStepDone();

// A line on standard error that tells how far a long task has come, shown
// only where standard error is a terminal or the console: each call writes
// its text over the last one's. Standard output's next write to the same
// screen, and the end of the program, take it away first.
bool ProgressShown();
void ShowProgress(const char* text, uint16_t count);
