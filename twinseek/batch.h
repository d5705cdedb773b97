// Several runs listed in one walk: the first run of a batch is written as the
// walk finds its files, the files of the later runs are kept in memory left
// over after the two tables and written in run order after the walk.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/search.h"
#include "twinseek/finder.h"

// Takes the index of each file's run (made here when the detection left
// none) and what the heap has left, for the batches and the walk's names;
// false, and nothing kept, when too little is free for it.
bool StartBatches(int32_t count);
// Gives the memory back, the index too.
void EndBatches();

// A batch from run first on, as many runs as the memory holds, counted
// from the index.
void PlanBatch(int32_t first);
// A walk that lists the files of stamp alone, to its end.
void PlanSingleRun(const FileStamp& stamp, bool size);

// Each file a walk finds, in walk order: written, kept or passed over.
void TakeFile(const ShortString& dir, const SearchRecord& found);

// The batch's last run, which may be fewer than planned when the memory ran
// out during the walk.
int32_t BatchLastRun();
// Writes the kept runs after the first, each with its empty line.
void WriteKeptRuns();
