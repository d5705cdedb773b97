// The routines that gcc calls for double arithmetic under -msoft-float, the
// ones the programs use; a new one shows as an undefined reference at the
// link. gcc compares a comparison's result with 0 by the same operator, and a
// NaN makes the comparison false.
#include "platform/dos/soft_float.h"

static DoubleBits Bits(double x) { return __builtin_bit_cast(DoubleBits, x); }
static double Value(DoubleBits x) { return __builtin_bit_cast(double, x); }

extern "C" {

double __adddf3(double a, double b) { return Value(SoftAdd(Bits(a), Bits(b))); }
double __subdf3(double a, double b) { return Value(SoftSubtract(Bits(a), Bits(b))); }
double __muldf3(double a, double b) { return Value(SoftMultiply(Bits(a), Bits(b))); }
double __divdf3(double a, double b) { return Value(SoftDivide(Bits(a), Bits(b))); }
double __floatsidf(int32_t n) { return Value(SoftFromInteger(n)); }
int32_t __fixdfsi(double a) { return SoftToInteger(Bits(a)); }

int __eqdf2(double a, double b) { return SoftCompare(Bits(a), Bits(b)) != DoubleEqual; }

int __ltdf2(double a, double b) {
    DoubleOrder order = SoftCompare(Bits(a), Bits(b));
    return order == DoubleUnordered ? 1 : order;
}
}
