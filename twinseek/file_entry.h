// One file of a run as the report lists it, and the text of a packed stamp.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/search.h"

void WriteFileEntry(const ShortString& dir, const SearchRecord& found);

// dd-mm-yy hh:mm:ss, each field as stored, two digits or more.
ShortString FileStampText(uint32_t time);
