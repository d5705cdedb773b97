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

const int32_t StampChunk = 64;
