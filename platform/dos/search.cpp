// Directory search through find first (4Eh) and find next (4Fh). DOS keeps
// its place in the 21 reserved bytes of the disk transfer area; each search
// record carries its own copy, and the transfer area is set to it before every
// call, so searches nest.
#include "platform/dos/dos.h"
#include "platform/search.h"

static const int SearchPathMost = 79;
static const int ReservedBytes = 21;

// The disk transfer area that 4Eh and 4Fh fill.
struct TransferArea {
    uint8_t bytes[43];
};

static void SetTransferArea(TransferArea& area) {
    DosRegisters r{};
    r.ax = 0x1A00;
    r.dx = Near(area.bytes);
    Dos(r);
}

static void Unpack(const TransferArea& area, SearchRecord& record) {
    const uint8_t* b = area.bytes;
    for (int i = 0; i < ReservedBytes; i++) record.state[i] = b[i];
    record.attribute = b[21];
    record.dateTime = (uint32_t)Load16(b + 24) << 16 | Load16(b + 22);
    record.size = (int32_t)Load32(b + 26);
    record.sizeHigh = 0;
    Clear(record.name);
    for (int i = 30; i < 43 && b[i] != 0; i++) AppendChar(record.name, (char)b[i]);
    // Some DOS versions give a name without extension a trailing dot
    // (README.); no DOS name ends in one, but "." and ".." stay.
    int n = record.name.length;
    if (n >= 2 && record.name.chars[n - 1] == '.' && record.name.chars[n - 2] != '.') record.name.length--;
}

uint16_t FindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) {
    char path[SearchPathMost + 1];
    PathText(pattern, path, SearchPathMost);
    TransferArea area;
    SetTransferArea(area);
    DosRegisters r{};
    r.ax = 0x4E00;
    r.cx = mask;
    r.dx = Near(path);
    Dos(r);
    if (r.carry) return r.ax != 0 ? r.ax : 18;
    Unpack(area, record);
    return 0;
}

uint16_t FindNext(SearchRecord& record) {
    TransferArea area;
    for (int i = 0; i < ReservedBytes; i++) area.bytes[i] = record.state[i];
    SetTransferArea(area);
    DosRegisters r{};
    r.ax = 0x4F00;
    Dos(r);
    if (r.carry) return r.ax != 0 ? r.ax : 18;
    Unpack(area, record);
    return 0;
}

bool OpenFindsAsSearch(const ShortString& path) { return path.length <= SearchPathMost; }

uint8_t PatternMost(const ShortString&) { return SearchPathMost; }
