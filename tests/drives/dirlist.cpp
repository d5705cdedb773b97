// The drive services from the command line, one result per line:
//   dirlist find PATTERN MASK      every entry of one search, then "end CODE CODE"
//                                  (the code that ended it and that of one more find next)
//   dirlist walk ROOT [TIMES]      the finder's walk: files (3Fh), then subdirectories (10h)
//   dirlist attr PATH              "attr CODE XX"
//   dirlist cwd DRIVE              "cwd CODE TEXT"
//   dirlist count MASK PATTERN...  each pattern searched to its end: "count N M PATTERN",
//                                  N entries found, M entries the drive examined for them
//   dirlist hold PATTERN MASK [SECOND]
//                                  first entry, then waits for a line on standard input,
//                                  makes a second search of the same pattern (or of
//                                  SECOND) to its end ("second end CODE"), then takes
//                                  the first one on to its end ("end CODE")
// An entry is: attribute (hex), date and time, size, size high, name.
#include <stdio.h>
#include <stdlib.h>

#include "platform/arguments.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/host/name_index.h"
#include "platform/runtime.h"
#include "platform/search.h"

// The packed date-time's fields as stored, none checked: 1980-00-00 is a
// month and day field of 0.
static void PutEntry(const char* prefix, const ShortString& dir, const SearchRecord& r) {
    uint32_t t = r.dateTime;
    printf("%s%02X %04u-%02u-%02u %02u:%02u:%02u %d %u %.*s%.*s\n", prefix, r.attribute, 1980 + (t >> 25),
           t >> 21 & 15, t >> 16 & 31, t >> 11 & 31, t >> 5 & 63, (t & 31) * 2, (int)r.size, (unsigned)r.sizeHigh,
           dir.length, dir.chars, r.name.length, r.name.chars);
}

static bool Dots(const ShortString& name) { return Equal(name, ".") || Equal(name, ".."); }

static long Walked;

static void Walk(const ShortString& dir, bool print) {
    ShortString path;
    SearchRecord found;
    Store(path, dir);
    Append(path, "*.*");
    for (uint16_t code = FindFirst(path, AttrAny, found); code == 0; code = FindNext(found)) {
        if (found.attribute & (AttrDirectory | AttrVolume)) continue;
        Walked++;
        if (print) PutEntry("", dir, found);
    }
    for (uint16_t code = FindFirst(path, AttrDirectory, found); code == 0; code = FindNext(found)) {
        if (!(found.attribute & AttrDirectory) || Dots(found.name)) continue;
        ShortString sub;
        Store(sub, dir);
        Append(sub, found.name);
        AppendChar(sub, '\\');
        Walk(sub, print);
    }
}

static ShortString Argument(int n) {
    ShortString text;
    ArgumentText((uint16_t)n, text);
    return text;
}

static long NumberArgument(int n, int base) {
    ShortString text = Argument(n);
    char buffer[256];
    snprintf(buffer, sizeof buffer, "%.*s", text.length, text.chars);
    return strtol(buffer, nullptr, base);
}

static uint8_t HexArgument(int n) { return (uint8_t)NumberArgument(n, 16); }

static void Find(const ShortString& pattern, uint8_t mask) {
    ShortString none;
    Clear(none);
    SearchRecord r;
    uint16_t code = FindFirst(pattern, mask, r);
    for (; code == 0; code = FindNext(r)) PutEntry("", none, r);
    printf("end %u %u\n", code, FindNext(r));
}

static void Count(uint8_t mask, int first) {
    for (int n = first; n <= (int)ArgumentCount(); n++) {
        ShortString pattern = Argument(n);
        SearchRecord r;
        uint64_t before = EntriesVisited;
        long found = 0;
        for (uint16_t code = FindFirst(pattern, mask, r); code == 0; code = FindNext(r)) found++;
        printf("count %ld %llu %.*s\n", found, (unsigned long long)(EntriesVisited - before), pattern.length,
               pattern.chars);
    }
}

static void Hold(const ShortString& pattern, uint8_t mask, const ShortString& again) {
    ShortString none;
    Clear(none);
    SearchRecord first, second;
    uint16_t code = FindFirst(pattern, mask, first);
    if (code == 0) PutEntry("first ", none, first);
    fflush(stdout);
    char line[64];
    if (fgets(line, sizeof line, stdin) == nullptr) return;
    uint16_t c = FindFirst(again, mask, second);
    for (; c == 0; c = FindNext(second)) PutEntry("second ", none, second);
    printf("second end %u\n", c);
    if (code == 0)
        for (code = FindNext(first); code == 0; code = FindNext(first)) PutEntry("first ", none, first);
    printf("end %u\n", code);
}

void ProgramMain() {
    ShortString command = Argument(1);
    if (Equal(command, "find") && ArgumentCount() == 3) {
        Find(Argument(2), HexArgument(3));
    } else if (Equal(command, "walk") && ArgumentCount() >= 2) {
        long times = ArgumentCount() >= 3 ? NumberArgument(3, 10) : 1;
        for (long i = 0; i < times; i++) Walk(Argument(2), times == 1);
        if (times > 1) printf("%ld files in %ld walks\n", Walked, times);
    } else if (Equal(command, "attr") && ArgumentCount() == 2) {
        uint8_t attribute = 0;
        uint16_t code = FileAttributes(Argument(2), attribute);
        printf("attr %u %02X\n", code, code == 0 ? attribute : 0);
    } else if (Equal(command, "cwd") && ArgumentCount() == 2) {
        ShortString path;
        Clear(path);
        uint16_t code = CurrentDirectory((uint8_t)NumberArgument(2, 10), path);
        printf("cwd %u %.*s\n", code, path.length, path.chars);
    } else if (Equal(command, "count") && ArgumentCount() >= 3) {
        Count(HexArgument(2), 3);
    } else if (Equal(command, "hold") && (ArgumentCount() == 3 || ArgumentCount() == 4)) {
        Hold(Argument(2), HexArgument(3), Argument(ArgumentCount() == 4 ? 4 : 2));
    } else {
        fprintf(stderr, "usage: dirlist find PATTERN MASK | walk ROOT [TIMES] | attr PATH | cwd DRIVE |\n"
                        "       count MASK PATTERN... | hold PATTERN MASK [SECOND]\n");
        Halt(1);
    }
}
