// The run report: each run's files, found by walking the devices again.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "twinseek/finder.h"

void ReportRuns(int32_t count);
// The walks take their texts by reference: on DOS a level of a walk must cost
// little of the 30,720-byte stack, so that the deepest tree DOS allows fits.
void ListRunFiles(const ShortString& dir, const ShortString& mask, const FileStamp& stamp);
void ListRunFilesBySize(const ShortString& dir, const ShortString& mask, const FileStamp& stamp);
