// binary64 arithmetic in integers. Only operations that the 16-bit code does
// inline on 64-bit values are used (no 64-bit division), so nothing here needs
// a library routine.
#include "platform/dos/soft_float.h"

static const int FractionBits = 52;
static const int ExponentBits = 11;
static const int32_t ExponentBias = 1023;
static const int32_t InfiniteExponent = (1 << ExponentBits) - 1;  // infinities and NaNs
static const DoubleBits SignBit = (DoubleBits)1 << 63;
static const DoubleBits ImplicitBit = (DoubleBits)1 << FractionBits;
static const DoubleBits FractionMask = ImplicitBit - 1;
static const DoubleBits QuietBit = ImplicitBit >> 1;
static const DoubleBits Infinity = (DoubleBits)InfiniteExponent << FractionBits;
static const DoubleBits DefaultNaN = SignBit | Infinity | QuietBit;

// Between an operation and its rounding, a significand is held with its
// leading bit at LeadingBit: RoundBits more bits below the 53 that the result
// keeps. The lowest of them is sticky, set when anything nonzero has been
// shifted out below it.
static const int RoundBits = 10;
static const int LeadingBit = FractionBits + RoundBits;
static const DoubleBits Half = (DoubleBits)1 << (RoundBits - 1);
static const DoubleBits RoundMask = ((DoubleBits)1 << RoundBits) - 1;

static DoubleBits SignOf(DoubleBits a) { return a & SignBit; }
static DoubleBits MagnitudeOf(DoubleBits a) { return a & ~SignBit; }
static int32_t ExponentOf(DoubleBits a) { return (int32_t)(a >> FractionBits) & InfiniteExponent; }
static bool IsNaN(DoubleBits a) { return MagnitudeOf(a) > Infinity; }
static bool IsInfinite(DoubleBits a) { return MagnitudeOf(a) == Infinity; }
static bool IsZero(DoubleBits a) { return MagnitudeOf(a) == 0; }

static DoubleBits PassNaN(DoubleBits a, DoubleBits b) { return (IsNaN(a) ? a : b) | QuietBit; }

// x shifted right by count places, each bit shifted out kept in bit 0.
static DoubleBits ShiftRightSticky(DoubleBits x, int32_t count) {
    if (count > 64) count = 64;  // by then only bit 0 can be left
    for (; count > 0; count--) x = x >> 1 | (x & 1);
    return x;
}

// A finite number as sign, exponent and integer significand:
// value = significand * 2^(exponent - ExponentBias - FractionBits).
struct Unpacked {
    DoubleBits sign;
    int32_t exponent;
    DoubleBits significand;
};

static Unpacked Unpack(DoubleBits a) {
    Unpacked u;
    u.sign = SignOf(a);
    u.exponent = ExponentOf(a);
    u.significand = a & FractionMask;
    if (u.exponent == 0)
        u.exponent = 1;  // subnormal: no implicit bit
    else
        u.significand |= ImplicitBit;
    return u;
}

// Unpacked, a subnormal moved up so that its leading bit is at ImplicitBit.
static Unpacked Normalized(DoubleBits a) {
    Unpacked u = Unpack(a);
    while ((u.significand & ImplicitBit) == 0) {
        u.significand <<= 1;
        u.exponent--;
    }
    return u;
}

// The number sign * significand * 2^(exponent - ExponentBias - LeadingBit),
// rounded to the nearest binary64, ties to even. The significand may reach
// one place above LeadingBit, or lie any number of places below it.
static DoubleBits Round(DoubleBits sign, int32_t exponent, DoubleBits significand) {
    if (significand == 0) return sign;
    if (significand >> (LeadingBit + 1) != 0) {
        significand = ShiftRightSticky(significand, 1);
        exponent++;
    }
    while ((significand >> LeadingBit) == 0) {
        significand <<= 1;
        exponent--;
    }
    if (exponent >= InfiniteExponent) return sign | Infinity;
    if (exponent < 1) {  // subnormal, held with the smallest exponent
        significand = ShiftRightSticky(significand, 1 - exponent);
        exponent = 1;
    }
    DoubleBits rest = significand & RoundMask;
    significand >>= RoundBits;
    if (rest > Half || (rest == Half && (significand & 1) != 0)) significand++;
    // The leading bit, where there is one, adds 1 to the exponent field; a
    // carry out of the rounding adds another, up to infinity.
    return sign | (((DoubleBits)(exponent - 1) << FractionBits) + significand);
}

DoubleBits SoftAdd(DoubleBits a, DoubleBits b) {
    if (IsNaN(a) || IsNaN(b)) return PassNaN(a, b);
    if (IsInfinite(a)) return IsInfinite(b) && SignOf(a) != SignOf(b) ? DefaultNaN : a;
    if (IsInfinite(b)) return b;
    if (MagnitudeOf(a) < MagnitudeOf(b)) {
        DoubleBits t = a;
        a = b;
        b = t;
    }
    Unpacked big = Unpack(a), small = Unpack(b);
    DoubleBits x = big.significand << RoundBits;
    DoubleBits y = ShiftRightSticky(small.significand << RoundBits, big.exponent - small.exponent);
    if (big.sign == small.sign) return Round(big.sign, big.exponent, x + y);
    // An exact cancellation gives +0. A large one needs operands within one
    // binade of each other, which lose nothing to the alignment.
    if (x == y) return 0;
    return Round(big.sign, big.exponent, x - y);
}

DoubleBits SoftSubtract(DoubleBits a, DoubleBits b) {
    if (IsNaN(b)) return PassNaN(a, b);  // a NaN keeps its sign
    return SoftAdd(a, b ^ SignBit);
}

// The 128-bit product of x and y, from four 32-bit products.
static void MultiplyWide(DoubleBits x, DoubleBits y, DoubleBits& high, DoubleBits& low) {
    DoubleBits x0 = (uint32_t)x, x1 = x >> 32, y0 = (uint32_t)y, y1 = y >> 32;
    DoubleBits p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    DoubleBits middle = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
    low = middle << 32 | (uint32_t)p00;
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

DoubleBits SoftMultiply(DoubleBits a, DoubleBits b) {
    if (IsNaN(a) || IsNaN(b)) return PassNaN(a, b);
    DoubleBits sign = SignOf(a ^ b);
    if (IsInfinite(a) || IsInfinite(b)) return IsZero(a) || IsZero(b) ? DefaultNaN : sign | Infinity;
    if (IsZero(a) || IsZero(b)) return sign;
    Unpacked x = Normalized(a), y = Normalized(b);
    // Both significands moved up to bit 63: the product's upper half holds its
    // leading bit at bit 62 or 63.
    const int up = 63 - FractionBits;
    DoubleBits high, low;
    MultiplyWide(x.significand << up, y.significand << up, high, low);
    return Round(sign, x.exponent + y.exponent - ExponentBias, high | (DoubleBits)(low != 0));
}

DoubleBits SoftDivide(DoubleBits a, DoubleBits b) {
    if (IsNaN(a) || IsNaN(b)) return PassNaN(a, b);
    DoubleBits sign = SignOf(a ^ b);
    if (IsInfinite(a)) return IsInfinite(b) ? DefaultNaN : sign | Infinity;
    if (IsInfinite(b)) return sign;
    if (IsZero(b)) return IsZero(a) ? DefaultNaN : sign | Infinity;
    if (IsZero(a)) return sign;
    Unpacked x = Normalized(a), y = Normalized(b);
    int32_t exponent = x.exponent - y.exponent + ExponentBias;
    DoubleBits rest = x.significand;
    if (rest < y.significand) {  // so that the quotient is in [1, 2)
        rest <<= 1;
        exponent--;
    }
    // Long division, one quotient bit a step, down to the leading bit's place.
    DoubleBits quotient = 0;
    for (int step = 0; step <= LeadingBit; step++) {
        quotient <<= 1;
        if (rest >= y.significand) {
            rest -= y.significand;
            quotient |= 1;
        }
        rest <<= 1;
    }
    return Round(sign, exponent, quotient | (DoubleBits)(rest != 0));
}

DoubleBits SoftFromInteger(int32_t n) {
    uint32_t magnitude = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    return Round(n < 0 ? SignBit : 0, ExponentBias + LeadingBit, magnitude);
}

int32_t SoftToInteger(DoubleBits a) {
    int32_t power = ExponentOf(a) - ExponentBias;
    if (power < 0) return 0;
    if (power > 30) return INT32_MIN;  // |a| >= 2^31, infinities and NaNs
    uint32_t magnitude = (uint32_t)(((a & FractionMask) | ImplicitBit) >> (FractionBits - power));
    return SignOf(a) != 0 ? -(int32_t)magnitude : (int32_t)magnitude;
}

// Bit patterns of the same sign are in the order of their numbers: as
// signed magnitudes, all are, with both zeros at 0.
static int64_t OrderKey(DoubleBits a) {
    int64_t magnitude = (int64_t)MagnitudeOf(a);
    return SignOf(a) != 0 ? -magnitude : magnitude;
}

DoubleOrder SoftCompare(DoubleBits a, DoubleBits b) {
    if (IsNaN(a) || IsNaN(b)) return DoubleUnordered;
    int64_t x = OrderKey(a), y = OrderKey(b);
    return x < y ? DoubleLess : x > y ? DoubleGreater : DoubleEqual;
}
