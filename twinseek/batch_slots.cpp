// A batch in slots. While the walk is in step, the files a batch keeps are
// known before the walk: each later run gets a slot per file, side by side in
// run order, and a file goes in the next slot of its run. A slot holds the
// file's flags, number and name; the directory texts lie apart, each found by
// the number of the first file kept from it.
#include "common/bytes.h"
#include "common/console.h"
#include "twinseek/batch_forms.h"
#include "twinseek/file_entry.h"
#include "twinseek/scan.h"
#include "twinseek/tables.h"
#include "twinseek/walk.h"

// A slot: the attribute (with SlotFilled once it holds a file), the file's
// FileTable number, its name.
enum : uint32_t { SlotAttributeAt = 0, SlotNumberAt = 1, SlotNameAt = 3 };
static const uint8_t SlotFilled = 0x80;
// Slots are for names of 8.3 at most; longer ones are kept in chains.
static const uint32_t SlotNameMost = 12;
// A directory entry, from the batch's end down: the FileTable number of its
// first kept file, where its text lies.
enum : uint32_t { EntryNumberAt = 0, EntryTextAt = 2, EntryBytes = 6 };
// Per later run, while the batch is planned and walked: its next slot.
static const uint32_t SlotCountBytes = 2;

// A slot or an entry on its way, off the walk's stack.
static uint8_t Record[SlotNameAt + 1 + SlotNameMost];

void StartSlots() {
    Batch.slotsWork = LongestFileName() <= SlotNameMost;
    Batch.slotBytes = SlotNameAt + 1 + LongestFileName();
}

// Slotted when the texts of the directories the scan found files in take at
// most half the memory; the batch leaves room for them.
bool PlanSlots(int32_t first) {
    uint32_t dirs, bytes;
    DirectoriesWithFiles(dirs, bytes);
    uint32_t texts = dirs * EntryBytes + bytes;
    Batch.slotted = Batch.slotsWork && texts <= Batch.end / 2;
    if (!Batch.slotted) return false;
    uint32_t slots;
    int32_t later = PlanRuns(first, Batch.end - texts, SlotCountBytes, Batch.slotBytes, slots);
    Batch.lastRun = first + later;
    Batch.slotsAt = (uint32_t)later * SlotCountBytes;
    Batch.freeAt = Batch.slotsAt + slots * Batch.slotBytes;
    Batch.entriesAt = Batch.end;
    ZeroBytes(Batch.memory, Batch.slotsAt, Batch.freeAt - Batch.slotsAt);
    return true;
}

// Out of step, the slots no longer tell where a file goes (nor, with a drive
// changed, how many directory texts the batch keeps): the batch ends at its
// first run, and the later batches keep their files in chains.
void GiveUpSlots() {
    Batch.lastRun = Batch.leadRun;
    Batch.slotsWork = false;
}

void KeepInSlot(int32_t run, const ShortString& dir, const SearchRecord& found) {
    // A slot's size comes from the FileTable, which holds its low 32 bits
    // alone: a file past 4 GiB gives the slots up, as a long name does, and
    // a chain keeps it with its size whole.
    if (found.name.length > Batch.slotBytes - SlotNameAt - 1 || found.sizeHigh != 0) {
        GiveUpSlots();
        return;
    }
    if (!IsKeptDir(dir)) {
        uint32_t bytes = 1u + dir.length;
        if (Batch.entriesAt - Batch.freeAt < bytes + EntryBytes) {
            // More directories than the scan found files in.
            GiveUpSlots();
            return;
        }
        StoreKeptText(Batch.freeAt, dir);
        Batch.entriesAt -= EntryBytes;
        Store16(Record + EntryNumberAt, (uint16_t)Batch.position);
        Store32(Record + EntryTextAt, Batch.freeAt);
        HeapWrite(Batch.memory, Batch.entriesAt, Record, (uint16_t)EntryBytes);
        Batch.keptDirAt = Batch.freeAt;
        Store(Batch.keptDir, dir);
        Batch.freeAt += bytes;
    }
    int32_t k = run - Batch.leadRun - 1;
    uint32_t slot = LoadCount(k);
    StoreCount(k, slot + 1);
    Record[SlotAttributeAt] = (uint8_t)(SlotFilled | (found.attribute & (AttrReadOnly | AttrHidden | AttrSystem)));
    Store16(Record + SlotNumberAt, (uint16_t)Batch.position);
    StoreKeptName(Record + SlotNameAt, found.name);
    HeapWrite(Batch.memory, Batch.slotsAt + slot * Batch.slotBytes, Record,
              (uint16_t)(SlotNameAt + 1 + found.name.length));
}

// The text of the directory that the slotted file of number entry was
// kept from: the last entry whose first file is not after it.
static void LoadSlotDir(int32_t entry, ShortString& dir) {
    uint32_t low = 0, high = (Batch.end - Batch.entriesAt) / EntryBytes;  // entries in the order kept
    while (high - low > 1) {
        uint32_t middle = low + (high - low) / 2;
        HeapRead(Batch.memory, Batch.end - (middle + 1) * EntryBytes, Record, (uint16_t)EntryBytes);
        if (Load16(Record + EntryNumberAt) <= entry)
            low = middle;
        else
            high = middle;
    }
    HeapRead(Batch.memory, Batch.end - (low + 1) * EntryBytes, Record, (uint16_t)EntryBytes);
    LoadKeptText(Load32(Record + EntryTextAt), dir);
}

static void WriteSlot(uint32_t slot) {
    HeapRead(Batch.memory, Batch.slotsAt + slot * Batch.slotBytes, Record, (uint16_t)Batch.slotBytes);
    if ((Record[SlotAttributeAt] & SlotFilled) == 0) return;  // its file was not met
    int32_t entry = Load16(Record + SlotNumberAt);
    SearchRecord found;
    LoadKeptFile((uint8_t)(Record[SlotAttributeAt] & ~SlotFilled), LoadStamp(FileTable, entry), 0,
                 Record + SlotNameAt, found);
    ShortString dir;
    LoadSlotDir(entry, dir);
    WriteFileEntry(dir, found);
}

// The counts again give each run's first slot.
void WriteSlottedRuns() {
    CountFiles(Batch.leadRun, Batch.lastRun - Batch.leadRun);
    uint32_t slot = 0;
    for (int32_t run = Batch.leadRun + 1; run <= Batch.lastRun; run++) {
        uint32_t n = LoadCount(run - Batch.leadRun - 1);
        for (uint32_t k = 0; k < n; k++) WriteSlot(slot + k);
        slot += n;
        EndLine();
    }
}
