// The finder's program-wide values, owned by the main sequence, and the
// eight-byte record that is all it keeps of a file.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/heap.h"

// Size and packed date-time, size first; compared only as whole 32-bit values.
struct FileStamp {
    int32_t Size;
    uint32_t DateTime;
};

static_assert(sizeof(FileStamp) == 8, "a stamp is eight bytes in the tables");

const int32_t FileTableEntries = 8191;
const int32_t RunTableEntries = 4000;

extern ShortString FirstDevice;   // as typed, then its root such as C:\ (empty)
extern ShortString SecondDevice;  // likewise; empty when none was given
extern int32_t FileCount;         // files recorded, over both devices
extern int32_t RunCount;          // entries of the RunTable
extern HeapBlock FileTable;       // one stamp per file, entries from 1
extern HeapBlock RunTable;        // one stamp per distinct multiple, from 1
extern bool SizeOnly;             // /s: size alone is the key
extern bool TwoDevices;           // a second device argument was given
extern bool HelpWanted;
extern double StartSeconds;       // time of day at the start of the run
