// Every key that two or more files share, one RunTable entry each.
#pragma once
#include <stdint.h>

void FindMultiples(int32_t count, int32_t& runs);
void FindMultiplesBySize(int32_t count, int32_t& runs);
