// The DOS build's double arithmetic (platform/dos/soft_float*.cpp, called the
// way gcc calls it under -msoft-float) against the host's SSE2 arithmetic, bit
// for bit: a table of edge cases, every pair of them, and random operands
// from a fixed seed.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tests/check.h"

extern "C" {
double __adddf3(double a, double b);
double __subdf3(double a, double b);
double __muldf3(double a, double b);
double __divdf3(double a, double b);
double __floatsidf(int32_t n);
int32_t __fixdfsi(double a);
int __eqdf2(double a, double b);
int __ltdf2(double a, double b);
}

static uint64_t Bits(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

static double Value(uint64_t b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// The hardware's results. With the operand order fixed, a NaN operand passes
// on as the first NaN operand does, in every compiler's build.
static double HardAdd(double a, double b) { asm("addsd %1, %0" : "+x"(a) : "x"(b)); return a; }
static double HardSubtract(double a, double b) { asm("subsd %1, %0" : "+x"(a) : "x"(b)); return a; }
static double HardMultiply(double a, double b) { asm("mulsd %1, %0" : "+x"(a) : "x"(b)); return a; }
static double HardDivide(double a, double b) { asm("divsd %1, %0" : "+x"(a) : "x"(b)); return a; }
static int32_t HardToInteger(double a) {
    int32_t n;
    asm("cvttsd2si %1, %0" : "=r"(n) : "x"(a));
    return n;
}

static long Vectors, Mismatches;

static void Report(const char* what, uint64_t a, uint64_t b, uint64_t got, uint64_t want) {
    if (++Mismatches <= 30)
        fprintf(stderr, "%s %016llx %016llx: got %016llx, want %016llx\n", what, (unsigned long long)a,
                (unsigned long long)b, (unsigned long long)got, (unsigned long long)want);
}

static void Same(const char* what, double a, double b, double got, double want) {
    Vectors++;
    if (Bits(got) != Bits(want)) Report(what, Bits(a), Bits(b), Bits(got), Bits(want));
}

// Every operation on the pair, both ways round.
static void CheckPair(double a, double b) {
    for (int turn = 0; turn < 2; turn++) {
        Same("add", a, b, __adddf3(a, b), HardAdd(a, b));
        Same("subtract", a, b, __subdf3(a, b), HardSubtract(a, b));
        Same("multiply", a, b, __muldf3(a, b), HardMultiply(a, b));
        Same("divide", a, b, __divdf3(a, b), HardDivide(a, b));
        Vectors++;
        if ((__eqdf2(a, b) == 0) != (a == b)) Report("equal", Bits(a), Bits(b), __eqdf2(a, b), a == b);
        Vectors++;
        if ((__ltdf2(a, b) < 0) != (a < b)) Report("less", Bits(a), Bits(b), __ltdf2(a, b), a < b);
        double t = a;
        a = b;
        b = t;
    }
}

static void CheckToInteger(double a) {
    Vectors++;
    if (__fixdfsi(a) != HardToInteger(a)) Report("to integer", Bits(a), 0, (uint32_t)__fixdfsi(a), (uint32_t)HardToInteger(a));
}

static void CheckFromInteger(int32_t n) { Same("from integer", n, 0, __floatsidf(n), (double)n); }

// splitmix64: a fixed sequence, the same on every run.
static uint64_t Seed = 0x2545F4914F6CDD1DULL;

static uint64_t Random() {
    uint64_t z = (Seed += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

static uint64_t RandomBelow(uint64_t n) { return Random() % n; }

static const uint64_t FractionMask = (1ULL << 52) - 1;

static double Compose(uint64_t sign, uint64_t exponent, uint64_t fraction) {
    return Value(sign << 63 | exponent << 52 | (fraction & FractionMask));
}

// Exponent fields: often near the ends, where results overflow, underflow or
// turn subnormal, else anywhere.
static uint64_t RandomExponent() {
    switch (RandomBelow(4)) {
    case 0: return RandomBelow(64);
    case 1: return 2047 - RandomBelow(64);
    default: return RandomBelow(2048);
    }
}

// A fraction of few set bits, at the top, at the bottom or anywhere: their
// sums and products fall exactly on ties often.
static uint64_t SparseFraction() {
    uint64_t bits = Random() & Random() & Random();
    switch (RandomBelow(3)) {
    case 0: return bits & 0xFFFULL << 40;
    case 1: return bits & 0xFFF;
    default: return bits;
    }
}

// A clock reading as the programs make it: whole seconds and hundredths of
// the day.
static double ClockReading() {
    int32_t seconds = (int32_t)RandomBelow(86400);
    int32_t hundredths = (int32_t)RandomBelow(100);
    return (double)seconds + hundredths / 100.0;
}

// An exponent field within 60 of the given one.
static uint64_t NearExponent(uint64_t exponent) {
    int64_t near = (int64_t)exponent + (int64_t)RandomBelow(121) - 60;
    return near < 0 ? 0 : near > 2046 ? 2046 : (uint64_t)near;
}

static void RandomPatterns(double& a, double& b) {
    a = Value(Random());
    b = Value(Random());
}

static void ExponentsNearTheEnds(double& a, double& b) {
    a = Compose(Random() & 1, RandomExponent(), Random());
    b = Compose(Random() & 1, RandomExponent(), Random());
}

// Sums of these cancel or align by few places.
static void CloseTogether(double& a, double& b) {
    uint64_t exponent = RandomBelow(2047);
    a = Compose(Random() & 1, exponent, Random());
    b = Compose(Random() & 1, NearExponent(exponent), Random());
}

static void SparseCloseTogether(double& a, double& b) {
    uint64_t exponent = RandomExponent();
    a = Compose(Random() & 1, exponent, SparseFraction());
    b = Compose(Random() & 1, NearExponent(exponent), SparseFraction());
}

static void ClockReadings(double& a, double& b) {
    a = ClockReading();
    b = ClockReading();
}

static void ClockReadingAndConstant(double& a, double& b) {
    static const double Constants[] = {0.5, 10, 60, 100, 3600, 86400};
    a = ClockReading();
    b = Constants[RandomBelow(6)];
}

static const struct {
    const char* name;
    void (*make)(double& a, double& b);
} Generators[] = {
    {"random bit patterns", RandomPatterns},
    {"exponents near the ends", ExponentsNearTheEnds},
    {"operands close together", CloseTogether},
    {"sparse fractions close together", SparseCloseTogether},
    {"clock readings", ClockReadings},
    {"clock readings and constants", ClockReadingAndConstant},
};

static const double EdgeValues[] = {
    0.0, 1.0, 0.5, 2.0, 3.0, 10.0, 60.0, 100.0, 3600.0, 86400.0, 86399.99, 0.01, 0.1, 0.99, 1.5, 2.5,
    1e10, 1e300, 1e-300, 2147483647.0, 2147483647.5, 2147483648.0, 2147483648.5, 4294967296.0,
    0x1p53, 0x1p53 + 2, 0x1p-53, 0x1.8p-53, 0x1p-54, 0x1.0000000000001p0, 0x1.fffffffffffffp-1,
    0x1.fffffffffffffp0, 0x1.0000000000001p-1022, 0x1.fffffffffffffp1023, 0x1p1023,
    0x1p-1022,                 // smallest normal
    0x0.fffffffffffffp-1022,   // largest subnormal
    0x0.0000000000001p-1022,   // smallest subnormal
    0x0.0000000000003p-1022, 0x0.8000000000001p-1022, 0x1p-1074 * 1.5, 0x1p-537, 0x1p-538,
};

static const uint64_t EdgePatterns[] = {
    0x7FF0000000000000ULL,  // infinity
    0x7FF8000000000000ULL,  // quiet NaN
    0x7FF0000000000001ULL,  // signalling NaN
    0x7FFFFFFFFFFFFFFFULL,  // NaN, every fraction bit
    0x7FF4000000000123ULL,  // signalling NaN with a payload
    0x7FF8000000000456ULL,  // quiet NaN with a payload
};

int main() {
    double edges[2 * (sizeof EdgeValues / sizeof EdgeValues[0] + sizeof EdgePatterns / sizeof EdgePatterns[0])];
    int count = 0;
    for (double x : EdgeValues) {
        edges[count++] = x;
        edges[count++] = -x;
    }
    for (uint64_t p : EdgePatterns) {
        edges[count++] = Value(p);
        edges[count++] = Value(p | 1ULL << 63);
    }
    for (int i = 0; i < count; i++) {
        CheckToInteger(edges[i]);
        for (int j = i; j < count; j++) CheckPair(edges[i], edges[j]);
    }
    static const int32_t Integers[] = {0, 1, -1, 100, 86400, 8640000, 0x7FFFFFFF, -0x7FFFFFFF, INT32_MIN};
    for (int32_t n : Integers) CheckFromInteger(n);
    fprintf(stderr, "%d edge values, every pair: %ld vectors, %ld wrong\n", count, Vectors, Mismatches);
    CHECK(Mismatches == 0);

    const long pairs = 400000;
    for (const auto& generator : Generators) {
        long before = Vectors, failed = Mismatches;
        for (long i = 0; i < pairs; i++) {
            double a, b;
            generator.make(a, b);
            CheckPair(a, b);
            CheckToInteger(a);
            CheckToInteger(a * 100 + 0.5);
            CheckFromInteger((int32_t)(uint32_t)Random());
        }
        fprintf(stderr, "%s: %ld vectors, %ld wrong\n", generator.name, Vectors - before, Mismatches - failed);
        CHECK(Mismatches == failed);
    }
    // Conversions near the ends of the int32_t range and of whole numbers.
    for (long i = 0; i < pairs; i++) {
        double whole = (double)(int64_t)(RandomBelow(1ULL << 34) - (1ULL << 33));
        CheckToInteger(whole);
        CheckToInteger(whole + (double)RandomBelow(1000) / 1000);
        CheckToInteger(Value((Random() & ~(0x7FFULL << 52)) | (1023 + RandomBelow(34)) << 52));
    }
    fprintf(stderr, "in all: %ld vectors, %ld wrong\n", Vectors, Mismatches);
    CHECK(Mismatches == 0);
    return CheckSummary();
}
