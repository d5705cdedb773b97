/*
 * Stands in for the console and the clock in memory: written bytes gather in one string, each
 * step's end is noted as a length, and time and date calls draw on one list of readings that the
 * test sets.
 */
#include "tests/common/capture.h"

#include <vector>

#include "platform/clock.h"
#include "platform/console.h"

std::string Captured;
int CapturedSteps;
std::vector<size_t> CapturedStepEnds;

void ConsoleWrite(const char* bytes, uint16_t count) { Captured.append(bytes, count); }
void ConsoleStepDone() {
    CapturedSteps++;
    CapturedStepEnds.push_back(Captured.size());
}

static std::vector<ClockReading> Readings;
static size_t Calls;  // time and date readings share one sequence

void SetClock(std::initializer_list<ClockReading> readings) {
    Readings = readings;
    Calls = 0;
}

static const ClockReading& Next() {
    // Past the end the last reading comes again, so SetClock must have given at least one reading
    // before the first call.
    const ClockReading& r = Readings[Calls < Readings.size() ? Calls : Readings.size() - 1];
    Calls++;
    return r;
}

void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths) {
    const ClockReading& r = Next();
    hour = r.hour;
    minute = r.minute;
    second = r.second;
    hundredths = r.hundredths;
}

void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday) {
    const ClockReading& r = Next();
    year = r.year;
    month = r.month;
    day = r.day;
    weekday = r.weekday;
}
