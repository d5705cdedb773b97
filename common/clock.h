// Clock readings as seconds since midnight, and the closing line's texts.
#pragma once
#include "common/shortstring.h"

double SecondsSinceMidnight();
double WholeQuotient(double x, double y);
double WholeRemainder(double x, double y);
ShortString DateText();
ShortString TimeText();
void WriteDateTime();
void WriteElapsed(double start);
// The closing line of both programs: the date and time, and the time taken
// since start.
void WriteClosingLine(double start);
