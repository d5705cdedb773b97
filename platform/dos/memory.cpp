// The four memory routines that the compiler calls on its own. ES = DS here.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memset(void* to, int value, size_t count) {
    uint32_t di = (uint32_t)(uintptr_t)to, cx = count;
    // Only AL is stored, so a value of 1FFh fills with FFh.
    asm volatile("rep stosb" : "+D"(di), "+c"(cx) : "a"(value) : "memory");
    return to;
}

void* memcpy(void* to, const void* from, size_t count) {
    uint32_t di = (uint32_t)(uintptr_t)to, si = (uint32_t)(uintptr_t)from, cx = count;
    asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t count) {
    // A count of 0 meets one of these two tests whatever the pointers, so count - 1 below cannot
    // wrap.
    if ((uintptr_t)to <= (uintptr_t)from || (uintptr_t)to >= (uintptr_t)from + count) return memcpy(to, from, count);
    // Overlapping with the target above: copy backwards.
    uint32_t di = (uint32_t)(uintptr_t)to + count - 1, si = (uint32_t)(uintptr_t)from + count - 1, cx = count;
    // With the direction flag set, movsb steps down from the last byte; cld must follow, since
    // compiled code and the forward copies here expect the flag clear.
    asm volatile("std\n"
                 "rep movsb\n"
                 "cld"
                 : "+D"(di), "+S"(si), "+c"(cx)
                 :
                 : "memory");
    return to;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* p = (const uint8_t*)a;
    const uint8_t* q = (const uint8_t*)b;
    // Bytes compare unsigned, so 80h ranks above 7Fh; a count of 0 compares equal.
    for (size_t i = 0; i < count; i++)
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    return 0;
}
}
