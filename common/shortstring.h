// Bounded texts: a length byte and up to Bound single-byte characters.
// Every store and every join cuts at the bound, so no text ever overflows.
#pragma once
#include <stdint.h>

template <int Bound>
struct Text {
    static_assert(Bound >= 1 && Bound <= 255, "a text holds 1 to 255 characters");
    uint8_t length;
    char chars[Bound];
};

using ShortString = Text<255>;

// Length of a NUL-terminated literal.
inline int LiteralLength(const char* s) {
    int n = 0;
    while (s[n] != 0) n++;
    return n;
}

template <int B>
inline void Clear(Text<B>& t) { t.length = 0; }

template <int B>
inline void AppendBytes(Text<B>& t, const char* bytes, int count) {
    for (int i = 0; i < count && t.length < B; i++) t.chars[t.length++] = bytes[i];
}

template <int B>
inline void AppendChar(Text<B>& t, char c) {
    if (t.length < B) t.chars[t.length++] = c;
}

template <int B>
inline void Append(Text<B>& t, const char* s) { AppendBytes(t, s, LiteralLength(s)); }

template <int B, int C>
inline void Append(Text<B>& t, const Text<C>& s) { AppendBytes(t, s.chars, s.length); }

template <int B>
inline void Store(Text<B>& t, const char* s) { t.length = 0; Append(t, s); }

template <int B, int C>
inline void Store(Text<B>& t, const Text<C>& s) { t.length = 0; Append(t, s); }

// Appends a whole number in decimal, minus sign first when negative, no padding.
template <int B>
inline void AppendNumber(Text<B>& t, int32_t n) {
    char digits[11];
    int count = 0;
    uint32_t u = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
    do { digits[count++] = (char)('0' + u % 10); u /= 10; } while (u != 0);
    if (n < 0) AppendChar(t, '-');
    while (count > 0) AppendChar(t, digits[--count]);
}

inline ShortString Literal(const char* s) {
    ShortString t;
    Store(t, s);
    return t;
}

template <int B, int C>
inline bool Equal(const Text<B>& a, const Text<C>& b) {
    if (a.length != b.length) return false;
    for (int i = 0; i < a.length; i++)
        if (a.chars[i] != b.chars[i]) return false;
    return true;
}

template <int B>
inline bool Equal(const Text<B>& a, const char* s) {
    int n = LiteralLength(s);
    if (a.length != n) return false;
    for (int i = 0; i < n; i++)
        if (a.chars[i] != s[i]) return false;
    return true;
}

// Character at position pos, counting from 1 as the programs' texts do; 0 past the end.
template <int B>
inline uint8_t CharAt(const Text<B>& t, int pos) {
    return pos >= 1 && pos <= t.length ? (uint8_t)t.chars[pos - 1] : 0;
}
