// Text to 32-bit signed integer: optional sign, then decimal digits or "$"
// and hexadecimal digits, and nothing else.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// Gives position 0 and the value on success; otherwise the position, counted
// from 1, at which the text fails (its length plus one when it ends too soon
// or the value does not fit), and value 0.
void ConvertNumber(const ShortString& text, int32_t& value, int16_t& position);
