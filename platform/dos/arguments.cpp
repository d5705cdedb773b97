// The command tail from the PSP (a length byte at 80h, the text after it),
// copied at start-up before any search can overwrite it: 80h is also the
// default disk transfer area.
#include "platform/arguments.h"
#include "platform/dos/dos.h"

static uint8_t Tail[127];
static uint8_t TailLength;

void StartArguments(uint16_t prefix) {
    uint8_t length;
    FarRead(prefix, 0x80, &length, 1);
    TailLength = length > 126 ? 126 : length;
    FarRead(prefix, 0x81, Tail, TailLength);
}

// Finds argument n: its first byte and its length. False when there is none.
static bool Locate(uint16_t n, int& from, int& length) {
    uint16_t seen = 0;
    int i = 0;
    while (i < TailLength) {
        if (Tail[i] <= 32) {
            i++;
            continue;
        }
        int start = i;
        while (i < TailLength && Tail[i] > 32) i++;
        if (++seen == n) {
            from = start;
            length = i - start;
            return true;
        }
    }
    return false;
}

uint16_t ArgumentCount() {
    uint16_t n = 0;
    int from, length;
    while (Locate((uint16_t)(n + 1), from, length)) n++;
    return n;
}

void ArgumentText(uint16_t n, ShortString& text) {
    Clear(text);
    int from, length;
    if (n >= 1 && Locate(n, from, length)) AppendBytes(text, (const char*)Tail + from, length);
}
