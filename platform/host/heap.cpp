// A heap of 250,000 bytes, or of DOS_HEAP_BYTES when that is set (tests use
// it to stand for a machine with less memory free).
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/heap.h"
#include "platform/host/host.h"
#include "platform/host/os.h"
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

[[noreturn]] static void BadSetting(const std::string& value, const char* why) {
    std::string line = ProgramName() + ": DOS_HEAP_BYTES: bad value \"" + value + "\": " + why + "\n";
    WriteError(line.data(), (unsigned)line.size());
    exit(2);
}

// Digits only, leading zeros allowed: no sign, blank, base prefix, exponent
// or unit, so that a value that strtoul would cut short never passes.
static uint32_t HeapSetting(const std::string& value) {
    if (value.empty()) BadSetting(value, "empty, not a number of bytes from 0 to 250000");
    uint32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') BadSetting(value, "not a decimal number of bytes from 0 to 250000");
        if (n <= HeapLimit) n = n * 10 + (uint32_t)(c - '0');
    }
    if (n > HeapLimit) BadSetting(value, "more than the heap's 250000 bytes");
    return n;
}

void StartHeap() {
    if (Arena != nullptr) return;
    Budget = HeapLimit;
    std::string setting;
    if (HostVariable("DOS_HEAP_BYTES", setting)) Budget = HeapSetting(setting);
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

// A reach outside a block is a fault in the program, not in its input. An
// empty handle has no byte to reach.
static inline char* Reach(const HeapBlock& block, uint32_t offset, uint16_t count) {
    if ((uint64_t)offset + count > block.size) __builtin_trap();
    return Arena + block.where + offset;
}

// Most copies are one record of a few bytes. Two overlapping moves of a
// fixed width cover any count from that width to twice it, which costs a
// fraction of a call into the C library; longer copies go there.
static inline void Copy(char* to, const char* from, uint16_t count) {
    if (count >= 8 && count <= 16) {
        uint64_t head, tail;
        memcpy(&head, from, 8);
        memcpy(&tail, from + count - 8, 8);
        memcpy(to, &head, 8);
        memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4 && count < 8) {
        uint32_t head, tail;
        memcpy(&head, from, 4);
        memcpy(&tail, from + count - 4, 4);
        memcpy(to, &head, 4);
        memcpy(to + count - 4, &tail, 4);
    } else if (count < 4) {
        for (uint16_t i = 0; i < count; i++) to[i] = from[i];
    } else {
        memcpy(to, from, count);
    }
}

void HeapRead(const HeapBlock& block, uint32_t offset, void* to, uint16_t count) {
    Copy((char*)to, Reach(block, offset, count), count);
}

void HeapWrite(const HeapBlock& block, uint32_t offset, const void* from, uint16_t count) {
    Copy(Reach(block, offset, count), (const char*)from, count);
}
