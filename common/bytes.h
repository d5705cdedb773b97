// Little-endian fields at byte offsets: FAT's on-disk records, DOS's search
// record, and the records the programs keep in heap blocks. Byte by byte, so
// neither alignment nor the host's byte order matters. Static: where the DOS
// build does not inline one, the file's own copy takes its arguments in
// registers, and a load or store of 32 bits becomes one instruction.
#pragma once
#include <stdint.h>

static inline uint16_t Load16(const uint8_t* at) { return (uint16_t)(at[0] | at[1] << 8); }
static inline uint32_t Load32(const uint8_t* at) { return (uint32_t)Load16(at) | (uint32_t)Load16(at + 2) << 16; }

static inline void Store16(uint8_t* at, uint16_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

static inline void Store32(uint8_t* at, uint32_t value) {
    Store16(at, (uint16_t)value);
    Store16(at + 2, (uint16_t)(value >> 16));
}
