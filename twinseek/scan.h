// The walk that records one stamp per file of a device.
#pragma once
#include "common/shortstring.h"
#include "platform/search.h"

// Takes its texts by reference, as the report's walks do, to spare the stack.
void ScanDirectory(const ShortString& dir, const ShortString& mask);
// Counts and stores one file the walk found, or ends the program past 8191.
void RecordFile(const SearchRecord& found);
// The longest name of a file the scans recorded.
uint8_t LongestFileName();

// Whether the subdirectory pass of a walk over dir goes into the entry found:
// a directory other than "." and "..", whose directory text, with a search
// mask after it, fits in a text, and whose search pattern, cut where the
// drive cuts it, still ends in at least "\*". A shorter cut names the
// directory itself (so the walk would enter it again without end), another
// entry, or nothing; "X\*" and "X\*." still list X's names without extension.
// The report walks by it too.
inline bool EntersDirectory(const ShortString& dir, const SearchRecord& found) {
    if ((found.attribute & AttrDirectory) == 0) return false;
    if (Equal(found.name, ".") || Equal(found.name, "..")) return false;
    int length = dir.length + found.name.length;
    return length + LiteralLength("\\*.*") <= 255 && length + LiteralLength("\\*") <= PatternMost(dir);
}
