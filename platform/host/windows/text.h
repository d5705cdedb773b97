// UTF-8 and the system's UTF-16, and the system's words for an error.
#pragma once
#include <stdint.h>

#include <string>

std::string Utf8Of(const wchar_t* wide);
std::wstring WideOf(const std::string& bytes);
std::string SystemMessage(uint32_t error);
