// The FileTable and the RunTable: heap blocks of stamps, numbered from 1,
// reached only through HeapRead and HeapWrite.
#pragma once
#include <stdint.h>
#include "twinseek/finder.h"

void ReserveTables();
void ReleaseTables();

FileStamp LoadStamp(const HeapBlock& table, int32_t entry);
void StoreStamp(const HeapBlock& table, int32_t entry, const FileStamp& stamp);
// count (at most StampChunk) stamps from entry on, into stamps.
void LoadStamps(const HeapBlock& table, int32_t entry, FileStamp* stamps, int32_t count);

// Tables are read and written a chunk at a time, on the stack.
const int32_t StampChunk = 64;
// The chunk's share of what is left: all of it, or StampChunk.
inline int32_t ChunkLength(int32_t left) { return left < StampChunk ? left : StampChunk; }
// count bytes of block from at on made 0.
void ZeroBytes(const HeapBlock& block, uint32_t at, uint32_t count);
