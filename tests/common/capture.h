// Test seams for the console library: a console that captures every byte and
// counts write steps, and a clock whose readings the test sets.
#pragma once
#include <stdint.h>
#include <initializer_list>
#include <string>
#include <vector>

extern std::string Captured;
extern int CapturedSteps;
// Where each write step ended: the length of Captured at each step's close.
extern std::vector<size_t> CapturedStepEnds;

struct ClockReading {
    uint16_t year;
    uint8_t month, day, weekday, hour, minute, second, hundredths;
};

// Readings handed out one per GetTime or GetDate call, in order; the last repeats.
void SetClock(std::initializer_list<ClockReading> readings);
