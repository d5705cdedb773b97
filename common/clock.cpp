/*
 * Turns clock readings into the report's date, time and elapsed texts. A caller keeps a
 * SecondsSinceMidnight reading as its start and later hands it to WriteElapsed or
 * WriteClosingLine, which take a second reading and write the difference. The fields are split
 * with whole-number division done on floating values.
 */
#include "common/clock.h"
#include "common/console.h"
#include "common/report_lines.h"
#include "platform/clock.h"

static const char* const MonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

// Three letters a day with no separator, Sunday first: weekday 6 starts at offset 18 and gives
// Sat.
static const char WeekdayLetters[] = "SunMonTueWedThuFriSat";

// The value truncated toward zero, kept as a floating value. Clock values stay
// far inside 32 bits, so the cast is exact and needs no library call.
static double IntegralPart(double x) { return (double)(int32_t)x; }

double SecondsSinceMidnight() {
    uint8_t hour, minute, second, hundredths;
    GetTime(hour, minute, second, hundredths);
    double whole = (double)((int32_t)hour * 3600 + (int32_t)minute * 60 + second);
    return whole + hundredths / 100.0;
}

// A zero divisor counts as 1, so the result is then x itself, truncated.
double WholeQuotient(double x, double y) {
    if (y == 0) y = 1;
    return IntegralPart(x / y);
}

double WholeRemainder(double x, double y) {
    double q = WholeQuotient(x, y);
    return IntegralPart(x - q * y);
}

ShortString DateText() {
    uint16_t year;
    uint8_t month, day, weekday;
    GetDate(year, month, day, weekday);
    Text<21> piece;
    ShortString text;
    Clear(text);
    AppendBytes(text, WeekdayLetters + 3 * weekday, 3);
    Append(text, " ");
    Clear(piece);
    AppendNumber(piece, day);
    Append(text, piece);
    Append(text, "-");
    Clear(piece);
    if (month >= 1 && month <= 12) Append(piece, MonthNames[month - 1]);
    Append(text, piece);
    Append(text, "-");
    Clear(piece);
    AppendNumber(piece, year);
    Append(text, piece);
    return text;
}

static void AppendTwoDigits(ShortString& text, uint8_t value) {
    Text<2> piece;
    Clear(piece);
    if (value < 10) AppendChar(piece, '0');
    AppendNumber(piece, value);
    Append(text, piece);
}

ShortString TimeText() {
    uint8_t hour, minute, second, hundredths;
    GetTime(hour, minute, second, hundredths);
    ShortString text;
    Clear(text);
    AppendTwoDigits(text, hour);
    Append(text, ":");
    AppendTwoDigits(text, minute);
    Append(text, ":");
    AppendTwoDigits(text, second);
    return text;
}

void WriteDateTime() {
    ShortString date = DateText();
    ShortString time = TimeText();
    Put(ReportDate);
    Put(date);
    Put(" ");
    Put(time);
    EndStep();
}

// Writes the tens and the units as separate numbers, which keeps the leading zero: 7 comes out as
// 0 and then 7. An empty after means that nothing follows the field.
static void PutField(double field, const char* after) {
    PutNumber((int32_t)WholeQuotient(field, 10));
    PutNumber((int32_t)WholeRemainder(field, 10));
    if (after[0] != 0) Put(after);
    EndStep();
}

void WriteElapsed(double start) {
    double now = SecondsSinceMidnight();
    double elapsed = now - start;
    // The reading restarts at midnight: a start of 86390 and an end of 20 differ by -86370, which
    // becomes 30 seconds. This holds for spans shorter than a day.
    if (elapsed < 0) elapsed += 86400;
    // Readings hold hundredths only approximately: round to whole hundredths
    // first, so a whole number of seconds never splits into 100 hundredths.
    double total = IntegralPart(elapsed * 100 + 0.5);
    // A total of 372549 leaves 49 hundredths and 3725 seconds, which split into 1 hour, 2 minutes
    // and 5 seconds: 01:02:05.49.
    double hundredths = WholeRemainder(total, 100);
    elapsed = WholeQuotient(total, 100);
    Put(ReportElapsed);
    EndStep();
    double hours = WholeQuotient(elapsed, 3600);
    double rest = WholeRemainder(elapsed, 3600);
    PutField(hours, ":");
    PutField(WholeQuotient(rest, 60), ":");
    PutField(WholeRemainder(rest, 60), ".");
    PutField(hundredths, "");
}

// WriteDateTime and WriteElapsed leave the line open, so they can be joined here and the line
// ended once.
void WriteClosingLine(double start) {
    Put(ReportClosingLead);
    EndStep();
    WriteDateTime();
    Put(ReportClosingGap);
    EndStep();
    WriteElapsed(start);
    EndLine();
}
