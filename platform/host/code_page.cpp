// Code page 437 on a UTF-8 terminal. The programs write DOS text; a folder
// drive's real names are already UTF-8, so a byte sequence that is valid
// UTF-8 is passed on as it is and only the other bytes are translated.
#include <string.h>

#include "platform/host/host.h"

// Characters 80h to FFh of code page 437.
static const uint16_t CodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Length of the valid UTF-8 sequence that begins at p, of the n bytes there:
// 0 when the bytes are none, -1 when they begin one that the end cuts off.
static int SequenceLength(const unsigned char* p, unsigned n) {
    unsigned char c = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range: no overlong form, no surrogate
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; i++) {
        if ((unsigned)i >= n) return -1;
        if (p[i] < low || p[i] > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

unsigned ShowCodePage437(const char* bytes, unsigned count, bool more, char* shown, unsigned& used) {
    const unsigned char* in = (const unsigned char*)bytes;
    unsigned i = 0, n = 0;
    while (i < count) {
        unsigned char c = in[i];
        if (c < 0x80) {
            shown[n++] = (char)c;
            i++;
            continue;
        }
        int length = SequenceLength(in + i, count - i);
        if (length < 0 && more) break;
        if (length > 0) {
            memcpy(shown + n, in + i, (size_t)length);
            n += (unsigned)length;
            i += (unsigned)length;
            continue;
        }
        unsigned u = CodePage437[c - 0x80];
        if (u < 0x800) {
            shown[n++] = (char)(0xC0 | u >> 6);
        } else {
            shown[n++] = (char)(0xE0 | u >> 12);
            shown[n++] = (char)(0x80 | (u >> 6 & 0x3F));
        }
        shown[n++] = (char)(0x80 | (u & 0x3F));
        i++;
    }
    used = i;
    return n;
}
