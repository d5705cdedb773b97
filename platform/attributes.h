// File attribute query for a path, such as a root text C:\.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// 0 and the attribute bits of the path, or an error code other than 0.
uint16_t FileAttributes(const ShortString& path, uint8_t& attribute);
