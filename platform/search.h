// Directory search: find first and find next over a path pattern and an
// attribute mask. An entry with the hidden, system or directory bit comes back
// only when that bit is also in the mask, the volume label only when 08h is;
// every other entry always. At most 79 characters of a pattern reach a FAT
// drive's search. Searches nest: each depends only on its own record.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

enum : uint8_t {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolume = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
    AttrAny = 0x3F,
};

struct SearchRecord {
    uint8_t attribute;
    uint32_t dateTime;  // packed DOS date-time, date in the high 16 bits
    int32_t size;       // as DOS holds it: the low 32 bits of the true size
    uint32_t sizeHigh;  // bits 32..63 of the true size; 0 on every FAT drive
    ShortString name;   // eight-dot-three on a FAT drive; a host folder's real name
    uint8_t state[24];  // the platform's own place in the search
};

// C linkage: each service a plain symbol, a seam a test's probe wraps at link time.
extern "C" {

// 0 and the first matching entry, or an error code other than 0 when no
// entry matches or the path cannot be searched; SearchRefused when a
// directory of the path is there but cannot be listed (a host folder's
// permissions), so that what it holds is unknown rather than absent.
enum : uint16_t { SearchRefused = 5 };
uint16_t FindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record);

// 0 and the next entry of the same search, or an error code at its end.
uint16_t FindNext(SearchRecord& record);

// Whether the search for the one file of a path with no "?" or "*" may be
// left to FileOpen (platform/file.h), which then finds the same entry: on
// DOS, whose kernel looks a name up alike for both, where the search would
// take the path whole; never on a host drive.
bool OpenFindsAsSearch(const ShortString& path);

// How many characters of a pattern a search in the directory text dir takes
// before it cuts the rest: 79 on a FAT drive, 255 on a host folder.
uint8_t PatternMost(const ShortString& dir);

// Tells the platform that the search's record is of the file at path, one
// that is to be identified: on DOS the record says where the entry lies,
// which the identity then takes with no second lookup. A host keeps nothing.
void SearchFoundFile(const ShortString& path, const SearchRecord& record);

}
