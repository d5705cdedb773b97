// A heap of 250,000 bytes, or of DOS_HEAP_BYTES when that is set (tests use
// it to stand for a machine with less memory free).
#include <stdlib.h>
#include <string.h>

#include "platform/heap.h"
#include "platform/runtime.h"

static const uint32_t HeapLimit = 250000;
static const int MostBlocks = 16;

struct Allocation {
    uint32_t where, size;
};

static char* Arena;
static uint32_t Budget;
static Allocation Blocks[MostBlocks];  // in order of where
static int BlockCount;

static void StartHeap() {
    if (Arena != nullptr) return;
    Budget = HeapLimit;
    const char* setting = getenv("DOS_HEAP_BYTES");
    if (setting != nullptr && *setting != 0) {
        char* end;
        unsigned long n = strtoul(setting, &end, 10);
        if (*end == 0 && n <= HeapLimit) Budget = (uint32_t)n;
    }
    Arena = (char*)malloc(Budget + 1);
}

// Finds the largest gap between blocks, and where it starts.
static uint32_t LargestGap(uint32_t& at) {
    StartHeap();
    uint32_t best = 0, from = 0;
    at = 0;
    for (int i = 0; i <= BlockCount; i++) {
        uint32_t to = i < BlockCount ? Blocks[i].where : Budget;
        if (to - from > best) {
            best = to - from;
            at = from;
        }
        if (i < BlockCount) from = Blocks[i].where + Blocks[i].size;
    }
    return best;
}

uint32_t LargestFreeBlock() {
    uint32_t at;
    return LargestGap(at);
}

HeapBlock HeapReserve(uint32_t size) {
    uint32_t at;
    if (size == 0 || LargestGap(at) < size || BlockCount == MostBlocks) RuntimeError(203);
    int i = 0;
    while (i < BlockCount && Blocks[i].where < at) i++;
    memmove(&Blocks[i + 1], &Blocks[i], sizeof(Allocation) * (unsigned)(BlockCount - i));
    Blocks[i] = Allocation{at, size};
    BlockCount++;
    return HeapBlock{at, size};
}

void HeapRelease(HeapBlock& block) {
    for (int i = 0; i < BlockCount; i++) {
        if (Blocks[i].where == block.where && Blocks[i].size == block.size) {
            memmove(&Blocks[i], &Blocks[i + 1], sizeof(Allocation) * (unsigned)(BlockCount - i - 1));
            BlockCount--;
            break;
        }
    }
    block = HeapBlock{0, 0};
}

// A reach outside a block is a fault in the program, not in its input.
static char* Reach(const HeapBlock& block, uint32_t offset, uint16_t count) {
    if (block.size == 0 || offset > block.size || count > block.size - offset) __builtin_trap();
    return Arena + block.where + offset;
}

void HeapRead(const HeapBlock& block, uint32_t offset, void* to, uint16_t count) {
    memcpy(to, Reach(block, offset, count), count);
}

void HeapWrite(const HeapBlock& block, uint32_t offset, const void* from, uint16_t count) {
    memcpy(Reach(block, offset, count), from, count);
}
