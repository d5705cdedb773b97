/*
 * Packs both scan lines into one register word for the video interrupt: 6 and 7 give 0607h.
 */
#include "blinkup/blinkup.h"
#include "platform/video.h"

void SetCursorShape(uint8_t top, uint8_t bottom) {
    VideoRegisters registers = {};
    registers.ax = 0x01 << 8;
    registers.cx = (uint16_t)(top << 8 | bottom);
    VideoInterrupt(registers);
}
