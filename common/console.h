// Console output in write steps. Put* hands an item to standard output;
// EndStep closes the write step (and checks it), EndLine writes the line end
// (CR LF) and closes the step. A failed write ends the program in the runtime.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

void Put(const char* text);
void Put(const ShortString& text);
void PutChar(char c);
void PutBytes(const char* bytes, uint16_t count);
void PutNumber(int32_t n);
void PutUnsigned(uint32_t n);
// A size of up to 64 bits, given as its two 32-bit halves, in decimal.
void PutSize(uint32_t high, uint32_t low);
// The same digits into to, for a caller that builds a line; returns how many.
const int SizeDigitsMost = 20;
int SizeDigits(uint32_t high, uint32_t low, char* to);

void EndStep();
void EndLine();

// The terminal bell, BEL; Beep writes it in a write step of its own.
const char Bell = 7;
void Beep();

// Only the 26 ASCII letters change; every other byte passes through.
ShortString UpperCaseText(ShortString text);
ShortString LowerCaseText(ShortString text);
