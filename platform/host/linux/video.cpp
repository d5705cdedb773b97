// Interrupt 10h on the host: function 01h (set cursor type) becomes the
// terminal's own cursor controls, written to the controlling terminal so that
// a redirected standard output still receives nothing. Every other function,
// and a run without a controlling terminal, does nothing, as the BIOS call
// reports nothing.
//
// CH bit 5 is the adapter's cursor-off bit: the cursor is hidden. Otherwise
// the cursor is shown with a blinking shape chosen from the scan lines (low
// five bits of CH and CL):
//   top <= bottom, height bottom-top+1 of 4 or more (half a cell of 8 lines
//   or more)                                  -> block      (DECSCUSR 1)
//   top <= bottom, height 1 to 3              -> underline  (DECSCUSR 3)
//   top > bottom (a split or missing cursor on a PC adapter)
//                                             -> bar        (DECSCUSR 5)
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/video.h"

static const uint8_t CursorOff = 0x20;
static const uint8_t ScanLineBits = 0x1F;
static const int BlockHeight = 4;

// The DECSCUSR parameter for these scan lines.
static char CursorStyle(uint8_t top, uint8_t bottom) {
    if (top > bottom) return '5';
    return bottom - top + 1 >= BlockHeight ? '1' : '3';
}

static void AddText(char* controls, int& count, const char* text) {
    for (const char* p = text; *p != 0; p++) controls[count++] = *p;
}

void VideoInterrupt(const VideoRegisters& registers) {
    if (registers.ax >> 8 != 0x01) return;
    uint8_t top = (uint8_t)(registers.cx >> 8);
    uint8_t bottom = (uint8_t)registers.cx;

    char controls[16];
    int count = 0;
    if (top & CursorOff) {
        AddText(controls, count, "\x1b[?25l");
    } else {
        AddText(controls, count, "\x1b[");
        controls[count++] = CursorStyle(top & ScanLineBits, bottom & ScanLineBits);
        AddText(controls, count, " q\x1b[?25h");
    }

    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY);
    if (tty < 0) return;
    while (write(tty, controls, (size_t)count) < 0 && errno == EINTR) {
    }
    close(tty);
}
