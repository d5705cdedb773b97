// What the DOS services share: the INT 21h call, and the start-up's hooks.
#pragma once
#include <stdint.h>
#include "common/bytes.h"
#include "common/shortstring.h"

// Registers of one INT 21h call, with DS = ES = the program's segment.
struct DosRegisters {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry;  // set by the call: carry flag on return
};

inline void Dos(DosRegisters& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di), "=@ccc"(carry)
                 :
                 : "memory");
    r.carry = carry;
}

// Offset of an object in the program's segment, as DOS takes it in a register.
inline uint16_t Near(const void* p) { return (uint16_t)(uintptr_t)p; }

// A path as DOS takes it: the text cut at `most` characters, then a NUL.
template <int B>
inline void PathText(const Text<B>& text, char* out, int most) {
    int n = text.length < most ? text.length : most;
    for (int i = 0; i < n; i++) out[i] = text.chars[i];
    out[n] = 0;
}

void StartConsole();
void FlushConsole();
// Passes on what is buffered; false when that write fails.
bool PassOnConsole();
void StartArguments();

// The canonical form of a path (60h): upper case, "." and ".." taken out,
// a SUBST drive turned into the path it stands for. False when DOS refuses
// the path.
bool Truename(const ShortString& path, char canonical[128]);
