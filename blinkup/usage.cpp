/*
 * Writes the usage lines and the full help screen. The usage text stands alone because the switch
 * and number errors show it too, while the help wraps it in banner and explanation.
 * WriteCursorHelp ends the program itself, so the main sequence needs no return after calling it.
 */
#include "blinkup/blinkup.h"
#include "common/banner.h"
#include "common/console.h"
#include "platform/runtime.h"

// The arrows point up into the "[/d]" and the "[/h]" of the usage line; they
// are drawn with the code page 437 line characters C4h, D9h and B3h.
void WriteCursorUsage() {
    EndLine();
    Put("Usage: BLINKUP [TopScanLine BottomScanLine] [/d] [/h]");
    EndLine();
    // The corner D9h falls in column 47, under the d, and the bar B3h in column 52, under the h; a
    // change to the usage line's wording shifts both. A hex digit typed straight after an escape
    // would be read as part of it.
    Put("        Use the most common defaults 6 and 7 \xC4\xD9    \xB3");
    EndLine();
    Put("                                             Help \xC4\xD9");
    EndLine();
}

static void WriteRule() {
    ShortString rule;
    Clear(rule);
    for (int i = 0; i < 78; i++) AppendChar(rule, '=');
    Put(rule);
    EndLine();
}

static void WriteLine(const char* line) {
    Put(line);
    EndLine();
}

void WriteCursorHelp() {
    WriteRule();
    WriteBanner(Literal(CursorBanner.Title), Literal(CursorBanner.Version), Literal(CursorBanner.ReleaseDate));
    Put(ContactLine());
    // WriteBanner and WriteCursorUsage end their own lines, but ContactLine only returns a text,
    // so its line is ended here.
    EndLine();
    WriteRule();
    WriteCursorUsage();
    EndLine();
    WriteLine("This non-resident program allows you to set the size of the cursor.");
    WriteLine("Or, more specifically, it allows you to reset the top scan line and");
    WriteLine("the bottom scan line of the cursor. To increase the cursor size, it");
    WriteLine("is typical to decrease the top scan line from its common value of 6");
    WriteLine("downwards and let the bottom scan line stay at the 7. Any combination");
    WriteLine("in the range of [0..127] can be used, though. To make the cursor");
    WriteLine("disappear, set both the values at the 32. Note that the results might");
    WriteLine("depend on your video adapter and operating system.");
    EndLine();
    WriteLine("Since the program is non-resident, it will be effective only until");
    WriteLine("the cursor size is changed by some other program or operation. Thus");
    WriteLine("program is best suited e.g. as a batch enhancer.");
    Halt(0);
}
