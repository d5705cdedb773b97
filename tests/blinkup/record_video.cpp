// A video service that records every call on standard error, one line each,
// in place of the terminal's; linked with BLINKUP's own objects.
#include <stdio.h>

#include "platform/video.h"

void VideoInterrupt(const VideoRegisters& r) {
    fprintf(stderr, "VideoInterrupt ax=%04X bx=%04X cx=%04X dx=%04X bp=%04X si=%04X di=%04X ds=%04X es=%04X flags=%04X\n",
            r.ax, r.bx, r.cx, r.dx, r.bp, r.si, r.di, r.ds, r.es, r.flags);
}
