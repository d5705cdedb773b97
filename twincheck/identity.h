// Lines of a run that name one file: by another drive letter for the same
// folder or image, a link, or another spelling of its path. Such a line is
// no copy, and deleting "the copy" would delete the file.
#pragma once

// Before the run is compared: a line whose file is that of an earlier line
// becomes VerdictSameFile; two whose FAT entries share clusters both become
// VerdictCrossLinked. Neither is compared or counted. Drives found to be
// one, or one within the other, are told once, on a line of their own.
void FindSameFiles();
