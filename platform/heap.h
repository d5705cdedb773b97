// Heap blocks. A block is reached only through these calls, never by pointer,
// so a platform may keep it outside the program's own data segment.
#pragma once
#include <stdint.h>

struct HeapBlock {
    uint32_t where;  // the platform's own reference; meaningless to callers
    uint32_t size;   // 0 while the handle is empty
};

// C linkage: each service a plain symbol, a seam a test's probe wraps at link time.
extern "C" {

// Size in bytes of the largest block that HeapReserve could give now.
uint32_t LargestFreeBlock();

// A block of the given size; runtime error 203 when the heap cannot give it.
HeapBlock HeapReserve(uint32_t size);

// Gives the block back and empties the handle.
void HeapRelease(HeapBlock& block);

// Copy count bytes between a block, at byte offset, and the caller's memory.
void HeapRead(const HeapBlock& block, uint32_t offset, void* to, uint16_t count);
void HeapWrite(const HeapBlock& block, uint32_t offset, const void* from, uint16_t count);

}
