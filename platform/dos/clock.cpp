// System time (2Ch) and date (2Ah).
#include "platform/clock.h"
#include "platform/dos/dos.h"

void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths) {
    DosRegisters r{};
    r.ax = 0x2C00;
    Dos(r);
    // CX and DX each hold two values, the first in the high byte: CX = 0E1Eh gives hour 14, minute
    // 30.
    hour = (uint8_t)(r.cx >> 8);
    minute = (uint8_t)r.cx;
    second = (uint8_t)(r.dx >> 8);
    hundredths = (uint8_t)r.dx;
}

void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday) {
    DosRegisters r{};
    r.ax = 0x2A00;
    Dos(r);
    year = r.cx;
    month = (uint8_t)(r.dx >> 8);
    day = (uint8_t)r.dx;
    // AL counts from 0 for Sunday.
    weekday = (uint8_t)r.ax;
}
