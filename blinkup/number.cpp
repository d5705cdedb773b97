#include "blinkup/number.h"

// A decimal digit that arrives while the value is this large or larger might
// not fit in 32 bits any more; the conversion stops there.
static const uint32_t DecimalLimit = 268435456;

static int DigitValue(uint8_t c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void ConvertNumber(const ShortString& text, int32_t& value, int16_t& position) {
    int length = text.length;
    int pos = 1;
    value = 0;
    while (pos <= length && CharAt(text, pos) == ' ') pos++;
    bool negative = false;
    if (pos <= length && (CharAt(text, pos) == '+' || CharAt(text, pos) == '-')) {
        negative = CharAt(text, pos) == '-';
        pos++;
    }
    bool hex = false;
    if (pos <= length && CharAt(text, pos) == '$') {
        hex = true;
        pos++;
    }
    if (pos > length) {
        position = (int16_t)(length + 1);
        return;
    }
    uint32_t magnitude = 0;
    for (; pos <= length; pos++) {
        int digit = DigitValue(CharAt(text, pos), hex);
        if (digit < 0 || (hex ? (magnitude & 0xF0000000u) != 0 : magnitude >= DecimalLimit)) {
            position = (int16_t)pos;
            return;
        }
        magnitude = hex ? magnitude << 4 | (uint32_t)digit : magnitude * 10 + (uint32_t)digit;
    }
    // Hexadecimal digits fill all 32 bits, read as a signed value; a decimal
    // value must lie within the signed range itself.
    if (!hex && magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
        position = (int16_t)(length + 1);
        return;
    }
    if (negative) magnitude = 0u - magnitude;
    value = (int32_t)magnitude;
    position = 0;
}
