// Lines of a run that name one file: by another drive letter for the same
// folder or image, a link, or another spelling of its path. Such a line is
// no copy, and deleting "the copy" would delete the file.
#pragma once
#include <stdint.h>

// Before the run is compared: a line whose file is that of an earlier line
// becomes VerdictSameFile; two whose FAT entries share clusters both become
// VerdictCrossLinked. Neither is compared or counted. Drives found to be
// one, or one within the other, are told once, on a line of their own.
// The entries from from on are checked, the first of them at place first
// of the run; a run checked in parts passes each part's, and its files of
// earlier parts are known by their digests kept by place, and read again
// from the report where one repeats; where such a file is no longer found,
// the later one is not checked.
void FindSameFiles(uint16_t from, uint16_t first);
