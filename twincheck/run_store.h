// The files of the run being checked, kept in one heap block: for each its
// path line from the report, its size there, the path it was found by on
// the drive, and its verdict; and the first file of each group of alike
// files while the run is compared.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "twincheck/report_reader.h"

enum Verdict : uint8_t {
    VerdictToCompare,   // found with the report's size; its bytes are yet to be read
    VerdictMissing,     // no such file on the drive
    VerdictChanged,     // a file of that name, but of another size than the report's
    VerdictUnreadable,  // found, but it cannot be opened or read to its end
    VerdictAlike,       // the same bytes as the others of its group
    VerdictDiffers,     // bytes unlike those of every other file of the run
    VerdictUnchecked,   // a run too large for the memory free
    VerdictSameFile,    // the file of an earlier line, by another name: no copy of it
    VerdictCrossLinked, // a FAT entry whose clusters are also another line's: neither can go
    VerdictToOpen,      // named by its path alone: found, or not, when it is opened
};

// The fixed part of a file's entry.
struct RunFile {
    uint8_t verdict;
    uint16_t group;  // VerdictAlike: numbered from 1 in the order of the run
    uint32_t sizeLow, sizeHigh;
};

void ReserveRunStore();
void ReleaseRunStore();
void BeginRun();
uint16_t RunFileCount();

// Adds a file; the path found is stored only where it is not the start of
// the path line (a name with control bytes, which the report shows as ?).
// False, and nothing added, when the memory is full.
bool AddRunFile(const ReportLine& line, const RunFile& file, const ShortString& found);

RunFile LoadRunFile(uint16_t index);
void SaveRunFile(uint16_t index, const RunFile& file);
void LoadRunLine(uint16_t index, ReportLine& line);
void LoadRunPath(uint16_t index, ShortString& path);

// While the run is compared, two numbers for each of its groups, numbered
// from 1 up to the files of the run: the entry of its first file, and how
// many files it holds.
// A run too large for the store is checked in parts: for each of its files
// a verdict and a group are kept by its place in the run, and a group table
// for as many groups; false when even these do not fit. BeginRun ends it.
bool BeginParts(uint16_t files);
void SavePlace(uint16_t place, uint8_t verdict, uint16_t group);
RunFile LoadPlace(uint16_t place);
// Of the entries from from on, keeps those that are their group's first,
// moved down in their order, and gives the groups their new places.
void KeepGroupFirsts(uint16_t from);
// The size of a group's files, kept for a run checked in parts alone.
void SaveGroupBytes(uint16_t group, uint32_t low, uint32_t high);
void LoadGroupBytes(uint16_t group, uint32_t& low, uint32_t& high);

uint16_t LoadGroupFirst(uint16_t group);
void SaveGroupFirst(uint16_t group, uint16_t index);
uint16_t LoadGroupSize(uint16_t group);
void SaveGroupSize(uint16_t group, uint16_t count);

// Notes that outlive their run, for what is written after the last run:
// they stay at the start of the block, and each run's entries come after
// them. A note of an entry is written over the entries of its run, in
// their order, each once it has been read: it must be no longer than the
// entry, which it may overwrite, and no entry after it is touched.
uint32_t NoteBytes();
void NoteOverEntry(uint16_t index, const void* note, uint16_t count);
void ReadNote(uint32_t at, void* to, uint16_t count);

// Before the run is compared, in the place of its group table: one number
// for each file, a digest of its identity, 0 where none is known
// (twincheck/identity.cpp); in a run checked in parts, one for each place,
// beside its verdict.
void LoadIdentities(uint16_t from, uint16_t count, uint32_t* digests);
void SaveIdentity(uint16_t index, uint32_t digest);
