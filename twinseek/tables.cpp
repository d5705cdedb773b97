// The two tables live on the heap and are reached only through HeapRead and
// HeapWrite: the DOS build keeps them outside the program's 64 KB segment.
#include "twinseek/tables.h"
#include "common/console.h"
#include "platform/runtime.h"

// Reserves, releases and addresses the two stamp tables, turning entry numbers that start at 1
// into byte offsets. ReserveTables must succeed before a stamp is loaded or stored.
static const uint32_t StampBytes = sizeof(FileStamp);
static const uint32_t FileTableBytes = FileTableEntries * StampBytes;  // 65528
static const uint32_t RunTableBytes = RunTableEntries * StampBytes;    // 32000
static const uint32_t SpareBytes = 8192;

void ReserveTables() {
    uint32_t available = LargestFreeBlock();
    uint32_t required = 0;
    required += FileTableBytes;
    required += RunTableBytes;
    // The tables take 97528 bytes, and with the spare more than 105720 must be free; exactly that
    // many is refused. The message gives the tables' bytes alone.
    if (required + SpareBytes >= available) {
        Beep();
        Put("STACK AVAILABLE: ");
        PutUnsigned(available);
        Put(", REQUIRED: ");
        PutUnsigned(required);
        EndLine();
        Put("OUT OF MEMORY");
        EndLine();
        Halt(0);
    }
    FileTable = HeapReserve(FileTableBytes);
    RunTable = HeapReserve(RunTableBytes);
}

void ReleaseTables() {
    HeapRelease(RunTable);
    HeapRelease(FileTable);
}

FileStamp LoadStamp(const HeapBlock& table, int32_t entry) {
    FileStamp stamp;
    // Entry 1 is at byte 0 and entry 8191 at byte 65520. Entry 0 would wrap to an offset far
    // outside the table.
    HeapRead(table, (uint32_t)(entry - 1) * StampBytes, &stamp, (uint16_t)StampBytes);
    return stamp;
}

void StoreStamp(const HeapBlock& table, int32_t entry, const FileStamp& stamp) {
    HeapWrite(table, (uint32_t)(entry - 1) * StampBytes, &stamp, (uint16_t)StampBytes);
}

void ZeroBytes(const HeapBlock& block, uint32_t at, uint32_t count) {
    static const uint8_t zero[StampChunk] = {};
    // StampChunk counts bytes here, not stamps: 150 bytes are written as 64, 64 and 22.
    for (uint32_t done = 0; done < count; done += StampChunk)
        HeapWrite(block, at + done, zero, (uint16_t)ChunkLength((int32_t)(count - done)));
}

void LoadStamps(const HeapBlock& table, int32_t entry, FileStamp* stamps, int32_t count) {
    HeapRead(table, (uint32_t)(entry - 1) * StampBytes, stamps, (uint16_t)(count * StampBytes));
}
