// Finding a file of the report on its drive. A path line is the path and
// then the flags " h", " r", " s"; a host folder's name may itself end in
// such a text, and the report shows each control byte of a name as "?". So
// the line is read by what the drive holds: the name that exists there with
// the report's size and flags comes first, then one with the size alone.
#pragma once
#include "common/shortstring.h"
#include "platform/file.h"
#include "twincheck/report_reader.h"
#include "twincheck/run_store.h"

// Fills file.verdict (VerdictToCompare, VerdictChanged, VerdictMissing, or
// VerdictUnreadable for a path too long to open or behind a directory that
// cannot be listed) and found, the path to open, from the path line and the
// report's size in file. A file that an earlier line of the run was found as is passed over.
// A line that names one path, where the platform's open finds a file as its
// search would, is VerdictToOpen: the open that reads it finds it.
void FindRunFile(const ReportLine& line, RunFile& file, ShortString& found);

// Opens the run's entry index for reading: FileDone where the file is there
// with the report's size, FileNoHandle where the platform has no handle
// free now; else another status, and verdict says what the drive holds.
FileStatus OpenRunFile(uint16_t index, uint16_t& handle, uint8_t& verdict);

// What the drive holds of the run's entry index, a file that opened but
// ended before the report's size, or that did not open: gone, of another
// size, or there and unreadable.
uint8_t VerdictUnread(uint16_t index, bool opened);
