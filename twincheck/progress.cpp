/*
 * Keeps the run number and a byte total that is never reset between runs, and redraws one progress
 * line from them; while ProgressShown() is false, nothing is even counted.
 */
#include "twincheck/progress.h"
#include "common/console.h"
#include "common/shortstring.h"
#include "platform/clock.h"
#include "platform/console.h"

static const uint32_t RefreshHundredths = 25;

static int32_t Run;
static uint32_t ReadLow, ReadHigh;
static uint32_t LastShown;  // hundredths of a second since midnight
static bool Shown;

static uint32_t Hundredths() {
    uint8_t hour, minute, second, hundredths;
    GetTime(hour, minute, second, hundredths);
    return (((uint32_t)hour * 60 + minute) * 60 + second) * 100 + hundredths;
}

// A clock that went back has passed midnight.
static void Refresh() {
    uint32_t now = Hundredths();
    // Without Shown, a first call just after midnight would be held back, LastShown still being 0.
    if (Shown && now >= LastShown && now - LastShown < RefreshHundredths) return;
    Shown = true;
    LastShown = now;
    ShortString text;
    Store(text, "Checking run ");
    AppendNumber(text, Run);
    Append(text, ": ");
    char digits[SizeDigitsMost];
    AppendBytes(text, digits, (uint16_t)SizeDigits(ReadHigh, ReadLow, digits));
    Append(text, " bytes read");
    ShowProgress(text.chars, text.length);
}

void ProgressRun(int32_t number) {
    if (!ProgressShown()) return;
    Run = number;
    Refresh();
}

void ProgressRead(uint32_t count) {
    if (!ProgressShown()) return;
    uint32_t low = ReadLow + count;
    // A sum below its old value has wrapped: FFFFFFF0h plus 20h gives 10h, and one carries into
    // ReadHigh.
    if (low < ReadLow) ReadHigh++;
    ReadLow = low;
    Refresh();
}
