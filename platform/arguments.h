// The command tail, split into arguments at every byte of code 32 or below.
// No argument is empty and none holds a blank; each is at most 255 characters.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// Number of arguments; arguments are numbered from 1.
uint16_t ArgumentCount();

// Argument n (1..ArgumentCount()); empty for any other n.
void ArgumentText(uint16_t n, ShortString& text);
