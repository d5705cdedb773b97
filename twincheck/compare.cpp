// The files of one size are opened together, as many as the platform gives
// handles for, and read block by block side by side: at every block the
// files that have matched so far are split by what the block holds, and a
// file alone in its class reads no further. So a run whose files all match
// is read once, file by file, and a file that differs early costs a block.
// The files that the identity check kept open are read by those handles;
// what it kept that no comparison took is closed at the end of the run.
//
// Where a run holds more files than handles, the first file of every group
// found so far is read again beside the next files; where the groups
// themselves are more than the handles, each further file is read beside
// the groups' first files a window at a time.
//
// The blocks share the platform's block space (on DOS PoolBytes, on a host
// megabytes). The first block of each file is what it is on DOS, small: a
// file that differs at all mostly differs there. Then the block grows four
// times a round up to the file's share of the space, so a file that differs
// later reads at most a few times the bytes it must, and one that matches
// is read in few large reads.
#include "twincheck/compare.h"
#include "platform/file.h"
#include "twincheck/checker.h"
#include "twincheck/progress.h"
#include "twincheck/resolve.h"
#include "twincheck/run_store.h"

static const uint8_t SideMost = 24;       // files open at once at most
static const uint16_t BlockStep = 512;    // blocks are whole sectors
static const uint16_t FirstBlock = 4096;
static const uint8_t BlockGrowth = 4;
static const uint8_t NoClass = 0xFF;      // a file that has left the comparison
static const uint16_t NoFile = 0xFFFF;

static_assert(PoolBytes / SideMost >= BlockStep, "every file read side by side has a block of a sector or more");

static uint8_t* Pool;  // the blocks of the files read side by side
static uint32_t PoolSize;
// How many files the platform lets the program open at once; lowered for
// good when it refuses one.
static uint8_t HandlesMost = SideMost;

struct Slot {
    uint16_t index;   // the file's entry in the run store
    uint16_t group;   // 0 while it is to be placed
    uint16_t handle;
    uint8_t klass;    // files of one class have matched so far
    bool open;
};

static Slot Slots[SideMost];
static uint8_t SlotCount;
static uint16_t GroupCount;

static void AddSlot(uint16_t index, uint16_t group) {
    Slots[SlotCount] = Slot{index, group, 0, 0, false};
    SlotCount++;
}

// A file that cannot take part: its verdict, and its group one file less.
static void Drop(Slot& slot, uint8_t verdict) {
    RunFile file = LoadRunFile(slot.index);
    file.verdict = verdict;
    if (file.group != 0) SaveGroupSize(file.group, (uint16_t)(LoadGroupSize(file.group) - 1));
    file.group = 0;
    SaveRunFile(slot.index, file);
    slot.klass = NoClass;
    slot.group = 0;
}

static void CloseSlots() {
    for (uint8_t i = 0; i < SlotCount; i++) {
        if (Slots[i].open) FileClose(Slots[i].handle);
        Slots[i].open = false;
    }
}

// False when the platform has no handle left for one of the files: then
// all are closed again, and HandlesMost is what it gave.
static bool OpenSlots() {
    uint8_t opened = 0;
    for (uint8_t i = 0; i < SlotCount; i++) {
        Slot& slot = Slots[i];
        uint8_t verdict;
        FileStatus status = OpenRunFile(slot.index, slot.handle, verdict);
        if (status == FileDone) {
            slot.open = true;
            opened++;
        } else if (status == FileNoHandle) {
            CloseSlots();
            HandlesMost = opened;
            return false;
        } else {
            Drop(slot, verdict);
        }
    }
    return true;
}

// Whether another file still in the comparison is of the slot's class.
static bool Matched(uint8_t i) {
    if (Slots[i].klass == NoClass) return false;
    for (uint8_t j = 0; j < SlotCount; j++)
        if (j != i && Slots[j].klass == Slots[i].klass) return true;
    return false;
}

// A file read to the report's size that still holds bytes has grown since.
static void CheckEnds(const bool* whole) {
    for (uint8_t i = 0; i < SlotCount; i++) {
        if (!whole[i] || Slots[i].klass == NoClass) continue;
        uint32_t got = 0;
        FileStatus status = FileRead(Slots[i].handle, Pool + (uint32_t)i * BlockStep, 1, got);
        if (status != FileDone) Drop(Slots[i], VerdictUnreadable);
        else if (got != 0) Drop(Slots[i], VerdictChanged);
    }
}

static void ReadSideBySide(uint32_t low, uint32_t high) {
    uint32_t block = PoolSize / SlotCount;
    block -= block % BlockStep;
    uint32_t step = PoolBytes / SlotCount;
    step -= step % BlockStep;
    if (step > FirstBlock) step = FirstBlock;
    if (step > block) step = block;
    bool reading[SideMost] = {};
    bool leader[SideMost];
    uint8_t next[SideMost];
    while (low != 0 || high != 0) {
        bool any = false;
        for (uint8_t i = 0; i < SlotCount; i++) {
            reading[i] = Matched(i);
            any = any || reading[i];
        }
        if (!any) return;
        uint32_t count = high == 0 && low < step ? low : step;
        step = block / BlockGrowth < step ? block : step * BlockGrowth;
        for (uint8_t i = 0; i < SlotCount; i++) {
            if (!reading[i]) continue;
            uint32_t got = 0;
            FileStatus status = FileRead(Slots[i].handle, Pool + (uint32_t)i * block, count, got);
            ProgressRead(got);
            // A read that ends before the report's size: the file is shorter
            // now, if its directory entry says so; else its data ends before
            // its entry's size (a cut cluster chain, which DOS reads as a
            // short file), and is unreadable.
            if (status != FileDone || got != count) {
                Drop(Slots[i], status != FileDone ? (uint8_t)VerdictUnreadable : VerdictUnread(Slots[i].index, true));
                reading[i] = false;
            }
        }
        uint8_t fresh = 0;
        for (uint8_t i = 0; i < SlotCount; i++) {
            leader[i] = false;
            if (Slots[i].klass == NoClass) continue;
            next[i] = NoClass;
            if (reading[i]) {
                const uint8_t* bytes = Pool + (uint32_t)i * block;
                for (uint8_t j = 0; j < i && next[i] == NoClass; j++)
                    if (leader[j] && Slots[j].klass == Slots[i].klass &&
                        __builtin_memcmp(Pool + (uint32_t)j * block, bytes, count) == 0)
                        next[i] = next[j];
            }
            if (next[i] == NoClass) {
                next[i] = fresh++;
                leader[i] = reading[i];
            }
        }
        for (uint8_t i = 0; i < SlotCount; i++)
            if (Slots[i].klass != NoClass) Slots[i].klass = next[i];
        if (low < count) high--;
        low -= count;
    }
    CheckEnds(reading);
}

static void Join(Slot& slot, uint16_t group) {
    RunFile file = LoadRunFile(slot.index);
    file.group = group;
    SaveRunFile(slot.index, file);
    SaveGroupSize(group, (uint16_t)(LoadGroupSize(group) + 1));
    slot.group = group;
}

static void NewGroup(Slot& slot) {
    GroupCount++;
    RunFile file = LoadRunFile(slot.index);
    SaveGroupFirst(GroupCount, slot.index);
    SaveGroupSize(GroupCount, 0);
    SaveGroupBytes(GroupCount, file.sizeLow, file.sizeHigh);
    Join(slot, GroupCount);
}

// After a pass over groups' first files and files to be placed: each of
// these joins the group whose first file it matched, or the group of the
// first of them it matched, or begins a group.
static void PlaceSlots() {
    for (uint8_t i = 0; i < SlotCount; i++) {
        Slot& slot = Slots[i];
        if (slot.klass == NoClass || slot.group != 0) continue;
        uint16_t group = 0;
        for (uint8_t j = 0; j < SlotCount && group == 0; j++)
            if (j != i && Slots[j].klass == slot.klass) group = Slots[j].group;
        if (group != 0)
            Join(slot, group);
        else
            NewGroup(slot);
    }
}

static bool Pending(const RunFile& file, uint32_t low, uint32_t high) {
    return file.verdict == VerdictToCompare && file.group == 0 && file.sizeLow == low && file.sizeHigh == high;
}

// A group whose first file dropped out is led by another of its files.
static void RenewFirsts(uint16_t firstGroup) {
    for (uint16_t g = firstGroup; g <= GroupCount; g++) {
        uint16_t first = LoadGroupFirst(g);
        if (first != NoFile && LoadRunFile(first).verdict == VerdictToCompare) continue;
        uint16_t found = NoFile;
        for (uint16_t i = 0; i < RunFileCount() && found == NoFile; i++) {
            RunFile file = LoadRunFile(i);
            if (file.verdict == VerdictToCompare && file.group == g) found = i;
        }
        SaveGroupFirst(g, found);
    }
}

// A group's first file, where it is of the size being compared.
static uint16_t LiveFirst(uint16_t group, uint32_t low, uint32_t high) {
    uint16_t first = LoadGroupFirst(group);
    if (first == NoFile) return NoFile;
    RunFile file = LoadRunFile(first);
    return file.sizeLow == low && file.sizeHigh == high ? first : NoFile;
}

// The files of one size, from the entry from on, against the groups from
// firstGroup on.
static void CompareSize(uint16_t from, uint32_t low, uint32_t high, uint16_t firstGroup) {
    SparePool();
    for (;;) {
        while (from < RunFileCount() && !Pending(LoadRunFile(from), low, high)) from++;
        if (from == RunFileCount()) return;
        uint8_t most = HandlesMost < SideMost ? HandlesMost : SideMost;
        if (most < 2) {
            // Nothing can be read beside anything: none can be told alike.
            for (uint16_t i = from; i < RunFileCount(); i++) {
                if (!Pending(LoadRunFile(i), low, high)) continue;
                SlotCount = 0;
                AddSlot(i, 0);
                Drop(Slots[0], VerdictUnread(i, false));
            }
            return;
        }
        RenewFirsts(firstGroup);
        SlotCount = 0;
        uint16_t live = 0;
        for (uint16_t g = firstGroup; g <= GroupCount; g++)
            if (LiveFirst(g, low, high) != NoFile) live++;
        if (live < most) {
            for (uint16_t g = firstGroup; g <= GroupCount; g++)
                if (LiveFirst(g, low, high) != NoFile) AddSlot(LoadGroupFirst(g), g);
            for (uint16_t i = from; i < RunFileCount() && SlotCount < most; i++)
                if (Pending(LoadRunFile(i), low, high)) AddSlot(i, 0);
            if (!OpenSlots()) continue;
            ReadSideBySide(low, high);
            CloseSlots();
            PlaceSlots();
            continue;
        }
        // More groups than handles: the next file beside a window of them.
        bool refused = false, placed = false;
        for (uint16_t g = firstGroup; g <= GroupCount && !placed && !refused;) {
            SlotCount = 0;
            AddSlot(from, 0);
            for (; g <= GroupCount && SlotCount < most; g++)
                if (LiveFirst(g, low, high) != NoFile) AddSlot(LoadGroupFirst(g), g);
            if (!OpenSlots()) {
                refused = true;
                break;
            }
            ReadSideBySide(low, high);
            CloseSlots();
            if (Slots[0].klass == NoClass) placed = true;
            for (uint8_t j = 1; j < SlotCount && !placed; j++)
                if (Slots[j].klass == Slots[0].klass) {
                    Join(Slots[0], Slots[j].group);
                    placed = true;
                }
        }
        if (refused) continue;
        if (!placed) NewGroup(Slots[0]);
    }
}

// Groups of one file differ from all others; the rest are numbered in the
// order of their first file, and every file beyond the first of its group
// counts to the bytes that copies take.
static void NameGroups() {
    for (uint16_t g = 1; g <= GroupCount; g++) SaveGroupFirst(g, 0);
    uint16_t named = 0;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (file.verdict != VerdictToCompare) continue;
        uint16_t g = file.group;
        if (g == 0 || LoadGroupSize(g) < 2) {
            file.verdict = VerdictDiffers;
            file.group = 0;
            SaveRunFile(i, file);
            continue;
        }
        uint16_t number = LoadGroupFirst(g);
        if (number == 0) {
            number = ++named;
            SaveGroupFirst(g, number);
        } else {
            uint32_t low = SpareLow + file.sizeLow;
            SpareHigh += file.sizeHigh + (low < SpareLow ? 1 : 0);
            SpareLow = low;
        }
        file.verdict = VerdictAlike;
        file.group = number;
        SaveRunFile(i, file);
    }
}

uint8_t* SparePool() {
    if (Pool == nullptr) Pool = FileBlockSpace(PoolSize);
    return Pool;
}

void CompareRun() {
    GroupCount = 0;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (!Pending(file, file.sizeLow, file.sizeHigh)) continue;
        if (file.sizeLow == 0 && file.sizeHigh == 0) {
            // No bytes to read: every empty file is like every other.
            GroupCount++;
            SaveGroupFirst(GroupCount, i);
            SaveGroupSize(GroupCount, 0);
            for (uint16_t k = i; k < RunFileCount(); k++) {
                RunFile other = LoadRunFile(k);
                if (!Pending(other, 0, 0)) continue;
                other.group = GroupCount;
                SaveRunFile(k, other);
                SaveGroupSize(GroupCount, (uint16_t)(LoadGroupSize(GroupCount) + 1));
            }
            continue;
        }
        CompareSize(i, file.sizeLow, file.sizeHigh, (uint16_t)(GroupCount + 1));
    }
    FileCloseKept();
    NameGroups();
}

void BeginComparingParts() { GroupCount = 0; }

void RenewGroupFirsts() { RenewFirsts(1); }

void ComparePart(uint16_t from) {
    for (uint16_t i = from; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (!Pending(file, file.sizeLow, file.sizeHigh)) continue;
        if (file.sizeLow != 0 || file.sizeHigh != 0) {
            CompareSize(i, file.sizeLow, file.sizeHigh, 1);
            continue;
        }
        // The empty files join the group of an earlier part's.
        uint16_t group = 0;
        for (uint16_t g = 1; g <= GroupCount && group == 0; g++)
            if (LiveFirst(g, 0, 0) != NoFile) group = g;
        if (group == 0) {
            group = ++GroupCount;
            SaveGroupFirst(group, i);
            SaveGroupSize(group, 0);
            SaveGroupBytes(group, 0, 0);
        }
        for (uint16_t k = i; k < RunFileCount(); k++) {
            RunFile other = LoadRunFile(k);
            if (!Pending(other, 0, 0)) continue;
            other.group = group;
            SaveRunFile(k, other);
            SaveGroupSize(group, (uint16_t)(LoadGroupSize(group) + 1));
        }
    }
    FileCloseKept();
}

void NameGroupsOfParts(uint16_t files, bool whole) {
    for (uint16_t g = 1; g <= GroupCount; g++) {
        uint16_t size = LoadGroupSize(g);
        uint32_t low, high;
        LoadGroupBytes(g, low, high);
        for (uint16_t n = 1; n < size; n++) {
            uint32_t sum = SpareLow + low;
            SpareHigh += high + (sum < SpareLow ? 1 : 0);
            SpareLow = sum;
        }
        SaveGroupFirst(g, 0);
    }
    uint16_t named = 0;
    for (uint16_t place = 0; place < files; place++) {
        RunFile file = LoadPlace(place);
        if (file.verdict != VerdictToCompare) continue;
        uint16_t g = file.group;
        if (g == 0 || LoadGroupSize(g) < 2) {
            // Alone so far: unlike the rest only where all were compared.
            SavePlace(place, whole ? VerdictDiffers : VerdictUnchecked, 0);
            continue;
        }
        uint16_t number = LoadGroupFirst(g);
        if (number == 0) {
            number = ++named;
            SaveGroupFirst(g, number);
        }
        SavePlace(place, VerdictAlike, number);
    }
}
