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
    return i == 0 && c == EntryKanjiE5 ? (uint8_t)EntryDeleted : c;
}

static bool FieldsMatch(const uint8_t* fields, const uint8_t* pattern) {
    for (int i = 0; i < 11; i++)
        if (pattern[i] != '?' && fields[i] != pattern[i]) return false;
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
static FatListed ListedOf(const FatVolume& volume, const uint8_t* entry) {
    FatListed listed;
    int n = 0;
    for (int i = 0; i < 8; i++) listed.name[n++] = (char)NameByte(entry, i);
    while (n > 0 && listed.name[n - 1] == ' ') n--;
    int ext = 11;
    while (ext > 8 && entry[DIR_Name + ext - 1] == ' ') ext--;
    if (ext > 8) {
        listed.name[n++] = '.';
        for (int i = 8; i < ext; i++) listed.name[n++] = (char)entry[DIR_Name + i];
    }
    listed.nameLength = (uint8_t)n;
    for (int i = 0; i < 11; i++) listed.fields[i] = (uint8_t)UpperAscii((char)NameByte(entry, i));
    listed.attribute = entry[DIR_Attr];
    listed.dateTime = (uint32_t)Load16(entry + DIR_WrtDate) << 16 | Load16(entry + DIR_WrtTime);
    listed.size = Load32(entry + DIR_FileSize);
    listed.cluster = Load16(entry + DIR_FstClusLO);
    if (volume.fatBits == 32) listed.cluster |= (uint32_t)Load16(entry + DIR_FstClusHI) << 16;
    return listed;
}

// The live entries of a directory in their order on disk, up to the first
// free entry or to where the directory's chain or the image ends.
static const std::vector<FatListed>& Listing(FatVolume& volume, uint32_t dir) {
    FatDirectory& directory = volume.directories[dir];
    if (!directory.read) {
        directory.read = true;
        for (uint32_t i = 0;; i++) {
            const uint8_t* entry = FatEntryAt(volume, directory, i);
            if (entry == nullptr || entry[DIR_Name] == EntryFree) break;
            if (Listable(entry)) directory.listed.push_back(ListedOf(volume, entry));
        }
    }
    return directory.listed;
}

// The entry of a directory whose eleven name bytes equal `fields`; the
// volume label never matches.
static const FatListed* FindEntry(FatVolume& volume, uint32_t dir, const uint8_t* fields) {
    for (const FatListed& listed : Listing(volume, dir))
        if (!(listed.attribute & AttrVolume) && FieldsMatch(listed.fields, fields)) return &listed;
    return nullptr;
}

// The directory that the parts of a path name, or -1. A subdirectory that
// leads back to a directory already on the path is damage, not a way in.
static int64_t ResolveParts(FatVolume& volume, const std::vector<std::string>& dirs) {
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
        const FatListed* entry = FindEntry(volume, trail.back(), fields);
        if (entry == nullptr || !(entry->attribute & AttrDirectory)) break;
        uint32_t dir = FatDirectoryAt(volume, entry->cluster);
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

static int64_t ResolveDirectory(FatVolume& volume, const std::string& dir) {
    auto known = volume.resolvedText.find(dir);
    if (known != volume.resolvedText.end()) return known->second;
    int64_t result = ResolveParts(volume, DirectoryParts(dir));
    volume.resolvedText[dir] = result;
    return result;
}

static uint16_t NextMatch(FatVolume& volume, SearchRecord& record) {
    uint8_t* state = record.state;
    uint32_t dir = Load32(state + StateDirectory);
    if (dir >= volume.directories.size()) {
        state[StateDrive] = 0;
        return ErrorNoMoreFiles;
    }
    const std::vector<FatListed>& listing = volume.directories[dir].listed;  // read by FatFindFirst
    uint8_t mask = state[StateMask];
    bool all = state[StateAll] != 0;
    for (uint32_t i = Load32(state + StateIndex); i < listing.size(); i++) {
        const FatListed& entry = listing[i];
        if (!MaskAdmits(entry.attribute, mask)) continue;
        if (!all && !FieldsMatch(entry.fields, state + StatePattern)) continue;
        record.attribute = entry.attribute;
        record.dateTime = entry.dateTime;
        record.size = (int32_t)entry.size;
        record.sizeHigh = 0;
        memcpy(record.name.chars, entry.name, sizeof entry.name);
        record.name.length = entry.nameLength;
        Store32(state + StateIndex, i + 1);
        return 0;
    }
    state[StateDrive] = 0;
    return ErrorNoMoreFiles;
}

uint16_t FatFindFirst(FatVolume& volume, const DosPath& path, uint8_t mask, SearchRecord& record) {
    int64_t dir = ResolveDirectory(volume, path.dir);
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
    Listing(volume, (uint32_t)dir);
    return NextMatch(volume, record);
}

uint16_t FatFindNext(FatVolume& volume, SearchRecord& record) { return NextMatch(volume, record); }

uint16_t FatAttributes(FatVolume& volume, const DosPath& path, uint8_t& attribute) {
    if (IsRoot(path)) {
        attribute = AttrDirectory;
        return 0;
    }
    int64_t dir = ResolveDirectory(volume, path.dir);
    if (dir < 0) return ErrorPathNotFound;
    if (HasWildcard(path.name) || path.name.empty()) return ErrorFileNotFound;
    uint8_t fields[11];
    FieldsOf(path.name, fields);
    const FatListed* entry = FindEntry(volume, (uint32_t)dir, fields);
    if (entry == nullptr) return ErrorFileNotFound;
    attribute = entry->attribute;
    return 0;
}
