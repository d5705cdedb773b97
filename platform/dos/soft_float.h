// IEEE-754 binary64 arithmetic on bit patterns, rounding to nearest with ties
// to even, in integer instructions only: the DOS build's double arithmetic
// runs on it, since a 386 or a 486SX may have no floating-point unit.
// NaN operands pass on the first NaN operand, made quiet; an invalid operation
// gives the x86's default NaN.
#pragma once
#include <stdint.h>

typedef uint64_t DoubleBits;

enum DoubleOrder { DoubleLess = -1, DoubleEqual = 0, DoubleGreater = 1, DoubleUnordered = 2 };

DoubleBits SoftAdd(DoubleBits a, DoubleBits b);
DoubleBits SoftSubtract(DoubleBits a, DoubleBits b);
DoubleBits SoftMultiply(DoubleBits a, DoubleBits b);
DoubleBits SoftDivide(DoubleBits a, DoubleBits b);
DoubleBits SoftFromInteger(int32_t n);
// Truncated toward zero; a NaN or a value beyond the int32_t range gives
// INT32_MIN, as the x86's own conversion does.
int32_t SoftToInteger(DoubleBits a);
// -0 and +0 are equal; a NaN is unordered with everything, itself too.
DoubleOrder SoftCompare(DoubleBits a, DoubleBits b);
