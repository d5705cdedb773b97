// System time and date. Neither can fail.
#pragma once
#include <stdint.h>

// hour 0..23, minute 0..59, second 0..59, hundredths 0..99
void GetTime(uint8_t& hour, uint8_t& minute, uint8_t& second, uint8_t& hundredths);

// year in full, month 1..12, day 1..31, weekday 0..6 with 0 for Sunday
void GetDate(uint16_t& year, uint8_t& month, uint8_t& day, uint8_t& weekday);
