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

// Where the last search for a file of each of a few directories found it.
static const int PlacesMost = 4;

struct DirectoryPlace {
    uint8_t length;  // of the directory's text, up to its last "\"; 0 for none
    char dir[SearchPathMost];
    uint8_t state[ReservedBytes];
};

static DirectoryPlace Places[PlacesMost];
static uint8_t NextPlace;

static DirectoryPlace* PlaceOf(const ShortString& path, int length) {
    for (DirectoryPlace& p : Places) {
        int i = 0;
        while (i < length && i < p.length && p.dir[i] == path.chars[i]) i++;
        if (p.length == length && i == length) return &p;
    }
    return nullptr;
}

// A search for the file from where the last one in its directory found its
// file: the files of a run mostly come in their directory's order, so it
// reads what the open just before it left in DOS's buffers, where a search
// from the directory's start would pass more sectors than they hold. It
// counts only where it found the name in that same directory (the record's
// drive and cluster); else the search starts from the directory's start.
uint16_t FindFile(const ShortString& path, SearchRecord& record) {
    int length = 0;
    for (int i = 0; i < path.length; i++)
        if (path.chars[i] == '\\') length = i + 1;
    if (path.length > SearchPathMost || length == 0) return 18;
    DirectoryPlace* place = PlaceOf(path, length);
    if (place != nullptr) {
        SearchRecord from;
        for (int i = 0; i < ReservedBytes; i++) from.state[i] = place->state[i];
        // The name as the search keeps its pattern: eight and three, padded.
        int at = length;
        for (int i = 1; i <= 11; i++) {
            char c = at < path.length && path.chars[at] != '.' ? path.chars[at++] : ' ';
            if (i == 8 && at < path.length && path.chars[at] == '.') at++;
            from.state[i] = (uint8_t)c;
        }
        if (FindNext(from) == 0 && from.state[0] == place->state[0] &&
            Load16(from.state + 15) == Load16(place->state + 15) && from.name.length == path.length - length) {
            int i = 0;
            while (i < from.name.length && from.name.chars[i] == path.chars[length + i]) i++;
            if (i == from.name.length) {
                for (int k = 0; k < ReservedBytes; k++) place->state[k] = from.state[k];
                record = from;
                return 0;
            }
        }
    }
    uint16_t code = FindFirst(path, AttrHidden | AttrSystem, record);
    if (code != 0) return code;
    if (place == nullptr) {
        place = &Places[NextPlace];
        NextPlace = (uint8_t)((NextPlace + 1) % PlacesMost);
        place->length = (uint8_t)length;
        for (int i = 0; i < length; i++) place->dir[i] = path.chars[i];
    }
    for (int k = 0; k < ReservedBytes; k++) place->state[k] = record.state[k];
    return 0;
}

SearchState StateOf(const SearchRecord& record) {
    SearchState s{record.attribute, record.dateTime, record.size, {}};
    for (int i = 0; i < ReservedBytes; i++) s.reserved[i] = record.state[i];
    return s;
}

// The records of the files found last, for their identities, which follow
// when the run's lines are all found: as many as a run mostly holds.
static const int NotedMost = 16;

struct NotedFile {
    uint8_t length;  // of the path; 0 for none
    char path[SearchPathMost];
    SearchState state;
};

static NotedFile Noted[NotedMost];
static uint8_t NextNoted;

void SearchFoundFile(const ShortString& path, const SearchRecord& record) {
    if (path.length > SearchPathMost) return;
    NotedFile& n = Noted[NextNoted];
    NextNoted = (uint8_t)((NextNoted + 1) % NotedMost);
    n.length = (uint8_t)path.length;
    for (int i = 0; i < path.length; i++) n.path[i] = path.chars[i];
    n.state = StateOf(record);
}

bool NotedSearch(const ShortString& path, SearchState& state) {
    for (const NotedFile& n : Noted) {
        if (n.length == 0 || n.length != path.length) continue;
        int i = 0;
        while (i < n.length && n.path[i] == path.chars[i]) i++;
        if (i < n.length) continue;
        state = n.state;
        return true;
    }
    return false;
}
