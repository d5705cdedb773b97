// Test seams for the console library: a console that captures every byte and
// counts write steps, and a clock whose readings the test sets.
#pragma once
#include <stdint.h>
#include <initializer_list>
#include <string>

extern std::string Captured;
extern int CapturedSteps;

struct ClockReading {
    uint16_t year;
    uint8_t month, day, weekday, hour, minute, second, hundredths;
};

// Readings handed out one per GetTime or GetDate call, in order; the last repeats.
void SetClock(std::initializer_list<ClockReading> readings);
