// The run of each FileTable entry, and the runs in key order, in one heap
// block that the detection's sort fills and the report reads: the report
// then neither sorts the runs nor looks each file's run up again.
#pragma once
#include <stdint.h>
#include "twinseek/finder.h"

// Reserves the index for count entries (at most count / 2 runs) when more
// than spare bytes stay free beside it; false, and nothing taken, if not.
bool ReserveRunIndex(int32_t count, uint32_t spare);
void ReleaseRunIndex();
bool HaveRunIndex();

// Filled by the detection: entry's run (0 for none), then, once every entry
// has its run, the runs in the order of their keys.
void StoreRunOfEntry(int32_t entry, int32_t run);
int32_t RunOfEntry(int32_t entry);
void StoreRunInKeyOrder(int32_t k, int32_t run);
void EndRunIndex(int32_t runs, bool size);

// Made from the RunTable and the FileTable when the detection left none;
// false, and nothing taken, when the memory for it is not free.
bool BuildRunIndex(int32_t entries, int32_t runs, bool size);

// The run whose key the stamp has, 0 for none.
int32_t RunOfStamp(const FileStamp& stamp);
