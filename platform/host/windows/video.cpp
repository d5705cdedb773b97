// Interrupt 10h on Windows: function 01h (set cursor type) becomes the
// console's cursor, set on the console itself (CONOUT$) so that a redirected
// standard output still receives nothing. Every other function, and a run
// without a console, does nothing, as the BIOS call reports nothing.
//
// CH bit 5 is the adapter's cursor-off bit: the cursor is hidden. Otherwise
// it is shown, its size the share of the 8-line cell that the scan lines (low
// five bits of CH and CL) cover, at least 1 and at most 100:
//   top <= bottom: bottom-top+1 lines        -> (lines * 100) / 8
//   top > bottom (a split cursor on a PC adapter): the lines from top to the
//   cell's end and from its start to bottom -> the same share of those
#include <windows.h>

#include "platform/video.h"

static const uint8_t CursorOff = 0x20;
static const uint8_t ScanLineBits = 0x1F;
static const int CellLines = 8;

static DWORD CursorSize(int top, int bottom) {
    int lines = top <= bottom ? bottom - top + 1
                              : (top < CellLines ? CellLines - top : 0) + (bottom < CellLines ? bottom + 1 : CellLines);
    int size = lines * 100 / CellLines;
    return (DWORD)(size < 1 ? 1 : size > 100 ? 100 : size);
}

void VideoInterrupt(const VideoRegisters& registers) {
    if (registers.ax >> 8 != 0x01) return;
    uint8_t top = (uint8_t)(registers.cx >> 8);
    uint8_t bottom = (uint8_t)registers.cx;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    CONSOLE_CURSOR_INFO cursor;
    cursor.bVisible = (top & CursorOff) == 0;
    cursor.dwSize = CursorSize(top & ScanLineBits, bottom & ScanLineBits);
    SetConsoleCursorInfo(console, &cursor);
    CloseHandle(console);
}
