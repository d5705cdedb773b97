// What the two forms of a batch share: its state, and the procedures of each
// form that batch.cpp calls. A batch keeps the files of its later runs in
// slots while the walk is in step with the scan (batch_slots.cpp), in chains
// once it is not, or a name or size fits no slot (batch_chains.cpp).
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/heap.h"
#include "platform/search.h"
#include "twinseek/finder.h"

struct BatchState {
    HeapBlock memory;
    uint32_t end;           // the walk's names lie from here to the block's end
    int32_t runs;           // of the report
    bool bySize;
    FileStamp lead;         // the batch's first run, written as it is found
    int32_t leadRun, lastRun;
    int32_t position;       // the files this walk has met
    bool inStep;            // each of them the scan's file of that number
    uint32_t freeAt;        // the first byte not yet used
    uint32_t keptDirAt;     // the last directory text kept, 0 for none
    ShortString keptDir;
    // Slots
    bool slotsWork;         // slotted batches are still worth planning
    bool slotted;           // this batch keeps its files in slots
    uint32_t slotBytes;
    uint32_t slotsAt;       // after each later run's next slot number
    uint32_t entriesAt;     // the lowest directory entry
    // Chains
    uint32_t keptAt;        // where the kept records begin, after the chains
};

extern BatchState Batch;

// Shared (batch.cpp). The files of each later run, counted from the index,
// lie as 16-bit counts from the block's start.
void CountFiles(int32_t first, int32_t counted);
uint16_t LoadCount(int32_t k);
void StoreCount(int32_t k, uint32_t n);
// How many runs after first fit in room bytes at perRun bytes a run and
// perFile a file; each run's count becomes the number of its first file
// among those of the runs before it, and files the number of them all.
int32_t PlanRuns(int32_t first, uint32_t room, uint32_t perRun, uint32_t perFile, uint32_t& files);
// Whether dir is the last directory text kept.
bool IsKeptDir(const ShortString& dir);
// A text into the batch's memory at at, as its length and characters, and
// back; the directory texts of both forms.
void StoreKeptText(uint32_t at, const ShortString& text);
void LoadKeptText(uint32_t at, ShortString& text);
// A file's name into a record, as its length and characters, and back.
void StoreKeptName(uint8_t* at, const ShortString& name);
// What the walk found of a kept file: its attribute and its name at name,
// with its size and stamp.
void LoadKeptFile(uint8_t attribute, const FileStamp& stamp, uint32_t sizeHigh, const uint8_t* name,
                  SearchRecord& found);

// Slots (batch_slots.cpp)
void StartSlots();
// Plans the batch from first in slots, if they are worth it; false if not.
bool PlanSlots(int32_t first);
void GiveUpSlots();
void KeepInSlot(int32_t run, const ShortString& dir, const SearchRecord& found);
void WriteSlottedRuns();

// Chains (batch_chains.cpp)
void PlanChains(int32_t first);
void KeepInChain(int32_t run, const ShortString& dir, const SearchRecord& found);
void WriteChainedRuns();
