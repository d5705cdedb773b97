// Device arguments turned into drive roots such as C:\.
#pragma once
#include "common/shortstring.h"

void ResolveDevice(ShortString& device);
void CurrentDriveRoot(ShortString& root);
bool DirectoryExists(const ShortString& path);
