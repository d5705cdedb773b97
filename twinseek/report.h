// The run report: each run's files, found by walking the devices again.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "twinseek/finder.h"

void ReportRuns(int32_t count);
void ListRunFiles(ShortString dir, ShortString mask, FileStamp stamp);
void ListRunFilesBySize(ShortString dir, ShortString mask, FileStamp stamp);
ShortString FileStampText(uint32_t time);
