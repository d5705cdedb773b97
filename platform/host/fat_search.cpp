// Directory search on a FAT volume as DOS does it: entries in their order on
// disk, eight-dot-three names, the pattern matched field by field against
// the eleven bytes of the entry's name.
#include "platform/host/fat.h"

// Where a FAT search keeps its place in the record.
enum { StateAll = 3, StatePattern = 4, StateDirectory = 15, StateIndex = 19 };
static_assert(StateIndex + 4 <= (int)sizeof(SearchRecord::state), "search state fits the record");

static void Store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

// A name or pattern in the eleven-byte form of a directory entry: up to
// eight characters, then up to three after the dot, blank-filled; "*" fills
// the rest of its field with "?".
static void FieldsOf(const std::string& text, uint8_t fields[11]) {
    for (int i = 0; i < 11; i++) fields[i] = ' ';
    if (text == "." || text == "..") {
        for (size_t i = 0; i < text.size(); i++) fields[i] = '.';
        return;
    }
    size_t i = 0;
    for (int at = 0; i < text.size() && text[i] != '.'; i++) {
        if (text[i] == '*') {
            while (at < 8) fields[at++] = '?';
        } else if (at < 8) {
            fields[at++] = (uint8_t)UpperAscii(text[i]);
        }
    }
    if (i < text.size()) i++;
    for (int at = 8; i < text.size() && text[i] != '.'; i++) {
        if (text[i] == '*') {
            while (at < 11) fields[at++] = '?';
        } else if (at < 11) {
            fields[at++] = (uint8_t)UpperAscii(text[i]);
        }
    }
}

static bool HasWildcard(const std::string& text) {
    return text.find('*') != std::string::npos || text.find('?') != std::string::npos;
}

static uint8_t NameByte(const uint8_t* entry, int i) {
    uint8_t c = entry[DIR_Name + i];
    return i == 0 && c == EntryKanjiE5 ? EntryDeleted : c;
}

static bool FieldsMatch(const uint8_t* entry, const uint8_t* pattern) {
    for (int i = 0; i < 11; i++) {
        if (pattern[i] == '?') continue;
        if ((uint8_t)UpperAscii((char)NameByte(entry, i)) != pattern[i]) return false;
    }
    return true;
}

// A live entry that a search can return: not free, deleted or a long-name
// slot, and with a name that a path can hold. Names with separators,
// wildcards or control bytes come only from a damaged directory.
static bool Listable(const uint8_t* entry) {
    uint8_t first = entry[DIR_Name];
    if (first == EntryFree || first == EntryDeleted || first == ' ') return false;
    if ((entry[DIR_Attr] & 0x3F) == AttrLongName) return false;
    for (int i = 0; i < 11; i++) {
        uint8_t c = NameByte(entry, i);
        if (c < 0x20 || c == '\\' || c == '/' || c == '*' || c == '?') return false;
    }
    return true;
}

// NOTES.TXT, README, "." and "..": blanks dropped, a dot only before an extension.
static void NameOf(const uint8_t* entry, ShortString& name) {
    char text[12];
    int n = 0;
    for (int i = 0; i < 8; i++) text[n++] = (char)NameByte(entry, i);
    while (n > 0 && text[n - 1] == ' ') n--;
    int ext = 11;
    while (ext > 8 && entry[DIR_Name + ext - 1] == ' ') ext--;
    if (ext > 8) {
        text[n++] = '.';
        for (int i = 8; i < ext; i++) text[n++] = (char)entry[DIR_Name + i];
    }
    StoreName(name, text, (size_t)n);
}

static uint32_t FirstCluster(const FatVolume& volume, const uint8_t* entry) {
    uint32_t low = Load16(entry + DIR_FstClusLO);
    return volume.fatBits == 32 ? low | (uint32_t)Load16(entry + DIR_FstClusHI) << 16 : low;
}

// The entry of a directory whose eleven name bytes equal `fields`; the
// volume label and long-name slots never match.
static const uint8_t* FindEntry(FatVolume& volume, uint32_t dir, const uint8_t* fields) {
    for (uint32_t i = 0;; i++) {
        const uint8_t* entry = FatEntryAt(volume, volume.directories[dir], i);
        if (entry == nullptr || entry[DIR_Name] == EntryFree) return nullptr;
        if (!Listable(entry) || (entry[DIR_Attr] & AttrVolume)) continue;
        if (FieldsMatch(entry, fields)) return entry;
    }
}

// The directory that the parts of a path name, or -1. A subdirectory that
// leads back to a directory already on the path is damage, not a way in.
static int64_t ResolveDirectory(FatVolume& volume, const std::vector<std::string>& dirs) {
    std::string key;
    for (const std::string& part : dirs) {
        uint8_t fields[11];
        FieldsOf(part, fields);
        key.append((const char*)fields, 11);
    }
    auto known = volume.resolved.find(key);
    if (known != volume.resolved.end()) return known->second;
    int64_t result = -1;
    std::vector<uint32_t> trail{0};
    for (size_t k = 0;; k++) {
        if (k == dirs.size()) {
            result = trail.back();
            break;
        }
        const std::string& part = dirs[k];
        if (HasWildcard(part)) break;
        uint8_t fields[11];
        FieldsOf(part, fields);
        const uint8_t* entry = FindEntry(volume, trail.back(), fields);
        if (entry == nullptr || !(entry[DIR_Attr] & AttrDirectory)) break;
        uint32_t dir = FatDirectoryAt(volume, FirstCluster(volume, entry));
        if (part == ".") continue;
        if (part == "..") {
            if (trail.size() > 1) trail.pop_back();
            trail.back() = dir;
            continue;
        }
        bool loop = false;
        for (uint32_t d : trail) loop = loop || d == dir;
        if (loop) break;
        trail.push_back(dir);
    }
    volume.resolved[key] = result;
    return result;
}

static uint16_t NextMatch(FatVolume& volume, SearchRecord& record) {
    uint8_t* state = record.state;
    uint32_t dir = Load32(state + StateDirectory);
    if (dir >= volume.directories.size()) {
        state[StateDrive] = 0;
        return ErrorNoMoreFiles;
    }
    const FatDirectory& directory = volume.directories[dir];
    uint8_t mask = state[StateMask];
    bool all = state[StateAll] != 0;
    for (uint32_t i = Load32(state + StateIndex);; i++) {
        const uint8_t* entry = FatEntryAt(volume, directory, i);
        if (entry == nullptr || entry[DIR_Name] == EntryFree) break;
        if (!Listable(entry) || !MaskAdmits(entry[DIR_Attr], mask)) continue;
        if (!all && !FieldsMatch(entry, state + StatePattern)) continue;
        record.attribute = entry[DIR_Attr];
        record.dateTime = (uint32_t)Load16(entry + DIR_WrtDate) << 16 | Load16(entry + DIR_WrtTime);
        record.size = (int32_t)Load32(entry + DIR_FileSize);
        record.sizeHigh = 0;
        NameOf(entry, record.name);
        Store32(state + StateIndex, i + 1);
        return 0;
    }
    state[StateDrive] = 0;
    return ErrorNoMoreFiles;
}

uint16_t FatFindFirst(FatVolume& volume, const DosPath& path, uint8_t mask, SearchRecord& record) {
    int64_t dir = ResolveDirectory(volume, path.dirs);
    if (dir < 0) {
        record.state[StateDrive] = 0;
        return ErrorPathNotFound;
    }
    uint8_t* state = record.state;
    state[StateMask] = mask;
    FieldsOf(path.name, state + StatePattern);
    bool all = true;
    for (int i = 0; i < 11; i++) all = all && state[StatePattern + i] == '?';
    state[StateAll] = all;
    Store32(state + StateDirectory, (uint32_t)dir);
    Store32(state + StateIndex, 0);
    return NextMatch(volume, record);
}

uint16_t FatFindNext(FatVolume& volume, SearchRecord& record) { return NextMatch(volume, record); }

uint16_t FatAttributes(FatVolume& volume, const DosPath& path, uint8_t& attribute) {
    if (path.root()) {
        attribute = AttrDirectory;
        return 0;
    }
    int64_t dir = ResolveDirectory(volume, path.dirs);
    if (dir < 0) return ErrorPathNotFound;
    if (HasWildcard(path.name) || path.name.empty()) return ErrorFileNotFound;
    uint8_t fields[11];
    FieldsOf(path.name, fields);
    const uint8_t* entry = FindEntry(volume, (uint32_t)dir, fields);
    if (entry == nullptr) return ErrorFileNotFound;
    attribute = entry[DIR_Attr];
    return 0;
}
