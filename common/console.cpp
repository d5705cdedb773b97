/*
 * Turns texts, characters and numbers into bytes for ConsoleWrite, and closes write steps through
 * ConsoleStepDone. The Put functions leave the step open, so a caller can join several items
 * before EndStep or EndLine. Sizes go through SizeDigits, which a caller can also use without
 * writing.
 */
#include "common/console.h"
#include "platform/console.h"

void Put(const char* text) { ConsoleWrite(text, (uint16_t)LiteralLength(text)); }

void Put(const ShortString& text) { ConsoleWrite(text.chars, text.length); }

void PutChar(char c) { ConsoleWrite(&c, 1); }

void PutBytes(const char* bytes, uint16_t count) { ConsoleWrite(bytes, count); }

void PutNumber(int32_t n) {
    ShortString t;
    Clear(t);
    AppendNumber(t, n);
    Put(t);
}

// Goes through PutSize because PutNumber would show values above 2147483647 as negative.
void PutUnsigned(uint32_t n) { PutSize(0, n); }

void PutSize(uint32_t high, uint32_t low) {
    char text[SizeDigitsMost];
    ConsoleWrite(text, (uint16_t)SizeDigits(high, low, text));
}

// Long division by 10 in 16-bit pieces, so no 64-bit arithmetic is needed;
// below 4 GiB, as every size on a FAT drive is, plain 32-bit steps do.
int SizeDigits(uint32_t high, uint32_t low, char* to) {
    char digits[SizeDigitsMost];
    int count = 0;
    // Runs at least once, so a size of zero still gives the digit 0.
    do {
        uint32_t rest;
        if (high == 0) {
            rest = low % 10;
            low /= 10;
        } else {
            // Each remainder is below 10, so part stays below 655360 and its quotient fits 16
            // bits. For high 1 and low 0, upper is 6553, lower 39321 and the digit 6, which leaves
            // 429496729.
            rest = high % 10;
            high /= 10;
            uint32_t part = (rest << 16) | (low >> 16);
            uint32_t upper = part / 10;
            rest = part % 10;
            part = (rest << 16) | (low & 0xFFFF);
            uint32_t lower = part / 10;
            rest = part % 10;
            low = (upper << 16) | lower;
        }
        digits[count++] = (char)('0' + rest);
    } while (high != 0 || low != 0);
    // The digits were found from the units up, so they are copied in reverse; no NUL is added.
    for (int i = 0; i < count; i++) to[i] = digits[count - 1 - i];
    return count;
}

void EndStep() { ConsoleStepDone(); }

void EndLine() {
    ConsoleWrite("\r\n", 2);
    ConsoleStepDone();
}

void Beep() {
    PutChar(Bell);
    EndStep();
}

// Works on its own copy of the text, so the caller's stays as it was.
static ShortString FoldCase(ShortString text, uint8_t first, uint8_t last, int shift) {
    for (int i = 0; i < text.length; i++) {
        uint8_t c = (uint8_t)text.chars[i];
        if (c >= first && c <= last) text.chars[i] = (char)(c + shift);
    }
    return text;
}

ShortString UpperCaseText(ShortString text) { return FoldCase(text, 'a', 'z', -32); }

ShortString LowerCaseText(ShortString text) { return FoldCase(text, 'A', 'Z', 32); }
