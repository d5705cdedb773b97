// The text-to-integer conversion of the scan-line numbers, on its own.
#include "blinkup/number.h"
#include "tests/check.h"

struct Conversion {
    const char* text;
    int32_t value;     // when position is 0
    int16_t position;  // 0 for success, else where it fails
};

static const Conversion Conversions[] = {
    // Decimal, with and without a sign.
    {"0", 0, 0},
    {"7", 7, 0},
    {"127", 127, 0},
    {"+5", 5, 0},
    {"-0", 0, 0},
    {"-1", -1, 0},
    {"0000000000007", 7, 0},
    {"2147483647", 2147483647, 0},
    {"-2147483648", -2147483647 - 1, 0},
    {"268435455", 268435455, 0},
    {"2684354559", 0, 11},  // read in full, then too large
    {"2147483648", 0, 11},
    {"-2147483649", 0, 12},
    {"3000000000", 0, 10},  // a digit after 300000000
    {"268435456", 268435456, 0},
    {"2684354560", 0, 10},  // a digit after 268435456
    {"26843545600", 0, 10},
    {"268435455x", 0, 10},
    {"99999999999", 0, 10},
    // Hexadecimal: all 32 bits, read as a signed value.
    {"$0", 0, 0},
    {"$20", 32, 0},
    {"$7f", 127, 0},
    {"$aBcD", 0xABCD, 0},
    {"$7FFFFFFF", 2147483647, 0},
    {"$80000000", -2147483647 - 1, 0},
    {"$FFFFFFFF", -1, 0},
    {"$000000001", 1, 0},  // leading zeros push out no set bit
    {"$123456789", 0, 10},
    {"$100000000", 0, 10},
    {"-$1", -1, 0},
    {"+$10", 16, 0},
    {"-$80000000", -2147483647 - 1, 0},
    {"-$FFFFFFFF", 1, 0},
    // Where a text fails.
    {"1x", 0, 2},
    {"x", 0, 1},
    {"-h", 0, 2},
    {"$1G", 0, 3},
    {"$g", 0, 2},
    {"-", 0, 2},
    {"+", 0, 2},
    {"$", 0, 2},
    {"-$", 0, 3},
    {"?", 0, 1},
    {"--5", 0, 2},
    {"+-5", 0, 2},
    {"$-5", 0, 2},
    {"5$", 0, 2},
    {"1 2", 0, 2},
    {"12 ", 0, 3},
    {"$$1", 0, 2},
    {"1e3", 0, 2},
    {"0x10", 0, 2},
    {"", 0, 1},
    // Leading blanks are skipped.
    {" 5", 5, 0},
    {"   -$a", -10, 0},
    {"  ", 0, 3},
    {" x", 0, 2},
};

int main() {
    for (const Conversion& c : Conversions) {
        ShortString text = Literal(c.text);
        int32_t value = 12345;
        int16_t position = 12345;
        ConvertNumber(text, value, position);
        CHECK(position == c.position);
        if (position == 0) CHECK(value == c.value);
        if (position != c.position || (position == 0 && value != c.value))
            fprintf(stderr, "  text \"%s\": value %ld, position %d\n", c.text, (long)value, position);
    }

    // The longest argument: the caret of its report may stand at 256.
    ShortString digits;
    Clear(digits);
    for (int i = 0; i < 254; i++) AppendChar(digits, '0');
    AppendChar(digits, '9');
    int32_t value;
    int16_t position;
    ConvertNumber(digits, value, position);
    CHECK(position == 0 && value == 9);
    AppendChar(digits, 'z');  // cut at 255: no change
    ConvertNumber(digits, value, position);
    CHECK(position == 0 && value == 9);
    digits.chars[254] = '-';
    ConvertNumber(digits, value, position);
    CHECK(position == 255);
    Store(digits, "$");
    for (int i = 0; i < 254; i++) AppendChar(digits, 'F');
    ConvertNumber(digits, value, position);
    CHECK(position == 10);
    return CheckSummary();
}
