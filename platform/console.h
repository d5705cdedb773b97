// Standard output. Items are handed over with ConsoleWrite and a write step is
// closed with ConsoleStepDone, which passes the step on at once when the output
// is the console and checks the output's state. A failed write never returns:
// it ends the program with runtime error 101.
#pragma once
#include <stdint.h>

void ConsoleWrite(const char* bytes, uint16_t count);
void ConsoleStepDone();
