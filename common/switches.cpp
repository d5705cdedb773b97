#include "common/switches.h"
#include "common/console.h"

static char Lowered(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// Compared character by character: a lowered copy of the whole text would
// cost the DOS programs more code than the comparison.
int SwitchIndex(const ShortString& typed, const Text<2>* table, int count) {
    if (typed.length != 2) return -1;
    for (int k = 0; k < count; k++)
        if (Lowered(typed.chars[0]) == table[k].chars[0] && Lowered(typed.chars[1]) == table[k].chars[1]) return k;
    return -1;
}

void WriteInvalidParameter(void (*usage)(), const ShortString& typed) {
    EndLine();
    usage();
    EndLine();
    Put("Invalid parameter ");
    Put(typed);
    EndLine();
    Beep();
}
