// The language runtime's ends: halt with a status, and the runtime errors
// 101 (failed write), 202 (stack overflow) and 203 (heap request not met),
// each written as "Runtime error NNN at SSSS:OOOO." with exit status NNN.
// Buffered output is passed on before a halt.
#pragma once
#include <stdint.h>

[[noreturn]] void Halt(uint8_t status);
[[noreturn]] void RuntimeError(uint16_t code);

// Called on entry to every procedure that recurses: ends the program with
// runtime error 202 when less than the procedure's own need is left.
void StackCheck(uint16_t need);

// Entry point of each program, called by the platform's start-up code.
void ProgramMain();
