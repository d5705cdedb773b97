/*
 * Sorts the command line in two passes: one takes the arguments that begin with a slash, the other
 * takes the rest as the top and bottom scan line. The main sequence runs the switch pass first, so
 * a wrong switch is reported before a wrong number. The Report functions halt with code 0 after
 * their message, so the code behind a call to one can count on its check having passed.
 */
#include "blinkup/blinkup.h"
#include "blinkup/number.h"
#include "common/console.h"
#include "common/switches.h"
#include "platform/arguments.h"
#include "platform/runtime.h"

// The order counts: index 0 turns help on, while /d at index 1 is accepted and changes nothing.
// Keep the letters lower case, since SwitchIndex lowers only what was typed.
const Text<2> CursorSwitches[2] = {{2, {'/', 'h'}}, {2, {'/', 'd'}}};

[[noreturn]] static void ReportInvalidSwitch(const ShortString& typed) {
    WriteCursorUsage();
    EndLine();
    Put("Error: Invalid switch ");
    Put(typed);
    EndLine();
    Beep();
    Halt(0);
}

void ParseCursorSwitches(bool& help) {
    help = false;
    uint32_t count = ArgumentCount();
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        // Only the first character decides: 6/h is one argument and goes to the number pass, which
        // rejects it.
        if (CharAt(typed, 1) != '/') continue;
        int which = SwitchIndex(typed, CursorSwitches, 2);
        if (which == 0)
            help = true;
        else if (which < 0)
            ReportInvalidSwitch(typed);
    }
}

[[noreturn]] static void ReportLoneNumber() {
    EndLine();
    Put("Too few numerical parameters. Give two (or none).");
    EndLine();
    WriteCursorUsage();
    Halt(0);
}

// The caret stands under the failing character: the message before the echoed
// text is 25 characters long.
[[noreturn]] static void ReportConversion(const ShortString& text, int16_t position) {
    EndLine();
    Put("Error in parameter value ");
    Put(text);
    EndLine();
    // For 6/h the position is 2, so 26 blanks put the caret in column 27, under the slash.
    for (int i = 0; i < position + 24; i++) {
        PutChar(' ');
        EndStep();
    }
    Put("^");
    EndLine();
    Halt(0);
}

[[noreturn]] static void ReportRange(int32_t value) {
    EndLine();
    Put("Value ");
    PutNumber(value);
    Put(" out of range [");
    PutNumber(0);
    Put("...");
    PutNumber(127);
    Put("]");
    EndLine();
    Halt(0);
}

static bool InRange(int32_t value) { return value >= 0 && value <= 127; }

void ParseScanLines(uint8_t& top, uint8_t& bottom) {
    // The defaults are kept as texts, so they pass through the same conversion and checks as typed
    // values.
    ShortString topText = Literal("6");
    ShortString bottomText = Literal("7");
    // As wide as the argument count, so a long host command line cannot wrap
    // it back to a lone number.
    uint16_t numbers = 0;
    uint32_t count = ArgumentCount();
    for (uint32_t n = 1; n <= count; n++) {
        ShortString typed;
        ArgumentText((uint16_t)n, typed);
        if (CharAt(typed, 1) == '/') continue;
        numbers++;
        if (numbers == 1) Store(topText, typed);
        if (numbers == 2) Store(bottomText, typed);
    }
    // Must come before the conversions: a lone 5 would otherwise be paired with the default 7 and
    // accepted.
    if (numbers == 1) ReportLoneNumber();

    int32_t topValue, bottomValue;
    int16_t position;
    // Both texts are converted before either range is checked, so 200 x reports the x and not the
    // 200.
    ConvertNumber(topText, topValue, position);
    if (position != 0) ReportConversion(topText, position);
    ConvertNumber(bottomText, bottomValue, position);
    if (position != 0) ReportConversion(bottomText, position);
    if (!InRange(topValue)) ReportRange(topValue);
    if (!InRange(bottomValue)) ReportRange(bottomValue);
    top = (uint8_t)topValue;
    bottom = (uint8_t)bottomValue;
}
