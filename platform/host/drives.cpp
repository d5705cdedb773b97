// Placeholder until the drive services land.
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/host/host.h"
#include "platform/search.h"

void StartDrives() {}
uint16_t FindFirst(const ShortString&, uint8_t, SearchRecord&) { return 18; }
uint16_t FindNext(SearchRecord&) { return 18; }
uint16_t FileAttributes(const ShortString&, uint8_t&) { return 2; }
uint16_t CurrentDirectory(uint8_t, ShortString& path) { Store(path, "C:\\"); return 0; }
