// How far the check has come, on standard error where that is a terminal
// or the console: the run being checked and the bytes read from its files
// and the runs before, shown over again at most four times a second.
#pragma once
#include <stdint.h>

// A run of the report begins.
void ProgressRun(int32_t number);
// count more bytes of the files have been read.
void ProgressRead(uint32_t count);
