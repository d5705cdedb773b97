// TWINCHECK /b: in place of the verdicts, a script for the shell of the
// host (a DOS batch file, a POSIX sh script, a cmd.exe script) that removes
// the copies in every group of files with the same bytes, keeping the first
// file of each group as the report lists them, and each copy only after
// checking again, when the script runs, that it still holds the bytes of
// the file kept. TWINCHECK itself removes nothing.
#pragma once

// After a run is compared: what the script is to do with its files, kept
// as notes over the run's entries.
void NoteRunRemovals();

// A run too large for the memory free, read to its end: none of its files
// is removed, and the head counts it.
void PassOverRunUnchecked();

// After the last run: the whole script, its head first.
void WriteRemovalScript();
