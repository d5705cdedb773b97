// Heap blocks are DOS memory blocks outside the program's code and data
// segments (start-up gave the rest of the memory back). A block's `where` is its
// segment. The program may hold at most 250,000 bytes of them at once.
#include "platform/dos/dos.h"
#include "platform/heap.h"
#include "platform/runtime.h"

static const uint32_t HeapLimit = 250000;
static uint32_t Reserved;

uint32_t LargestFreeBlock() {
    DosRegisters r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;  // more than there can be: DOS answers with the largest block
    Dos(r);
    uint32_t free = r.carry ? (uint32_t)r.bx * 16 : 0xFFFF0;
    uint32_t left = HeapLimit - Reserved;
    return free < left ? free : left;
}

HeapBlock HeapReserve(uint32_t size) {
    if (size == 0 || size > LargestFreeBlock()) RuntimeError(203);
    DosRegisters r{};
    r.ax = 0x4800;
    r.bx = (uint16_t)((size + 15) / 16);
    Dos(r);
    if (r.carry) RuntimeError(203);
    Reserved += size;
    return HeapBlock{r.ax, size};
}

void HeapRelease(HeapBlock& block) {
    if (block.size != 0) {
        uint16_t segment = (uint16_t)block.where, ax = 0x4900;
        asm volatile("pushw %%es\n"
                     "movw %w1, %%es\n"
                     "int $0x21\n"
                     "popw %%es"
                     : "+a"(ax)
                     : "r"(segment)
                     : "cc", "memory");
        Reserved -= block.size;
    }
    block = HeapBlock{0, 0};
}

// A reach outside its block is a fault of the program, which DOS would not
// catch: end it as an invalid pointer operation.
static void Reach(const HeapBlock& block, uint32_t offset, uint16_t count, uint16_t& segment, uint16_t& at) {
    if (block.size == 0 || offset > block.size || count > block.size - offset) RuntimeError(204);
    segment = (uint16_t)(block.where + (offset >> 4));
    at = (uint16_t)(offset & 15);
}

void HeapRead(const HeapBlock& block, uint32_t offset, void* to, uint16_t count) {
    uint16_t segment, at;
    Reach(block, offset, count, segment, at);
    FarRead(segment, at, to, count);
}

void HeapWrite(const HeapBlock& block, uint32_t offset, const void* from, uint16_t count) {
    uint16_t segment, at;
    Reach(block, offset, count, segment, at);
    FarWrite(segment, at, from, count);
}
