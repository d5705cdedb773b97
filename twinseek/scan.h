// The walk that records one stamp per file of a device.
#pragma once
#include "common/shortstring.h"

void ScanDirectory(ShortString dir, ShortString mask);
