// Video BIOS, interrupt 10h, issued with a complete register set.
#pragma once
#include <stdint.h>

struct VideoRegisters {
    uint16_t ax, bx, cx, dx, bp, si, di, ds, es, flags;
};

// Issues interrupt 10h with these registers; the results are not returned.
void VideoInterrupt(const VideoRegisters& registers);
