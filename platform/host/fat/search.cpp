// Directory search on a FAT volume as DOS does it: entries in their order on
// disk, eight-dot-three names, the pattern matched field by field against
// the eleven bytes of the entry's name.
#include <algorithm>

#include "platform/host/fat/fat.h"

// Where a FAT search keeps its place in the record.
// A search for one name without a wildcard goes by the directory's index
// (StateNamed): StateIndex is then its place there.
enum { StateAll = 3, StatePattern = 4, StateDirectory = 15, StateIndex = 19, StateNamed = 23 };
static_assert(StateNamed + 1 <= (int)sizeof(SearchRecord::state), "search state fits the record");

// A name or pattern in the eleven-byte form of a directory entry: up to
// eight characters, then up to three after the dot, blank-filled; "*" fills
// the rest of its field with "?".
static void FieldsOf(const char* text, size_t n, uint8_t fields[11]) {
    for (int i = 0; i < 11; i++) fields[i] = ' ';
    if ((n == 1 && text[0] == '.') || (n == 2 && text[0] == '.' && text[1] == '.')) {
        for (size_t i = 0; i < n; i++) fields[i] = '.';
        return;
    }
    size_t i = 0;
    for (int at = 0; i < n && text[i] != '.'; i++) {
        if (text[i] == '*') {
            while (at < 8) fields[at++] = '?';
        } else if (at < 8) {
            fields[at++] = (uint8_t)UpperAscii(text[i]);
        }
    }
    if (i < n) i++;
    for (int at = 8; i < n && text[i] != '.'; i++) {
        if (text[i] == '*') {
            while (at < 11) fields[at++] = '?';
        } else if (at < 11) {
            fields[at++] = (uint8_t)UpperAscii(text[i]);
        }
    }
}

static void FieldsOf(const std::string& text, uint8_t fields[11]) { FieldsOf(text.data(), text.size(), fields); }

static bool HasWildcard(const char* text, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (text[i] == '*' || text[i] == '?') return true;
    return false;
}

static bool HasWildcard(const std::string& text) { return HasWildcard(text.data(), text.size()); }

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
    listed.directory = ~0u;
    return listed;
}

// The live entries of a directory in their order on disk, up to the first
// free entry or to where the directory's chain or the image ends.
static std::vector<FatListed>& Listing(FatVolume& volume, uint32_t dir) {
    FatDirectory& directory = volume.directories[dir];
    if (!directory.read) {
        directory.read = true;
        for (uint32_t i = 0;; i++) {
            const uint8_t* entry = FatEntryAt(volume, directory, i);
            if (entry == nullptr || entry[DIR_Name] == EntryFree) break;
            if (!Listable(entry)) continue;
            directory.listed.push_back(ListedOf(volume, entry));
            FatEntryPlace(volume, directory, i, directory.listed.back().place);
        }
    }
    return directory.listed;
}

static uint32_t FieldsHash(const uint8_t* fields) {
    uint32_t hash = HashStart();
    for (int i = 0; i < 11; i++) hash = HashStep(hash, fields[i]);
    return HashEnd(hash);
}

// The names of a directory, indexed at its first look-up: a walk looks each
// directory up in its parent at every visit, and a checker looks up each
// file of its runs.
static void IndexNames(FatVolume& volume, uint32_t dir) {
    std::vector<FatListed>& listed = Listing(volume, dir);
    FatDirectory& directory = volume.directories[dir];
    if (!directory.byName.places.empty()) return;
    IndexClear(directory.byName, listed.size());
    for (uint32_t i = 0; i < listed.size(); i++) IndexAdd(directory.byName, FieldsHash(listed[i].fields), i);
}

// The next entry from place `at` of the index whose eleven name bytes
// equal `fields`.
static bool NextNamed(const FatDirectory& directory, const uint8_t* fields, size_t& at, uint32_t& entry) {
    const std::vector<FatListed>& listed = directory.listed;
    return IndexNext(directory.byName, at,
                     [&](uint32_t e) { return memcmp(listed[e].fields, fields, 11) == 0; }, entry);
}

// The first entry of a directory whose eleven name bytes equal `fields`; the
// volume label never matches.
static FatListed* FindEntry(FatVolume& volume, uint32_t dir, const uint8_t* fields) {
    IndexNames(volume, dir);
    FatDirectory& directory = volume.directories[dir];
    size_t at = IndexHome(directory.byName, FieldsHash(fields));
    uint32_t entry;
    while (NextNamed(directory, fields, at, entry))
        if (!(directory.listed[entry].attribute & AttrVolume)) return &directory.listed[entry];
    return nullptr;
}

// One step of a path from the directories `from` (root first) into the
// part named by `fields`; false when there is no such directory. A
// subdirectory that leads back to a directory already on the path is damage,
// not a way in.
static bool StepInto(FatVolume& volume, const std::vector<uint32_t>& from, const uint8_t* fields,
                     std::vector<uint32_t>& to) {
    FatListed* entry = FindEntry(volume, from.back(), fields);
    if (entry == nullptr || !(entry->attribute & AttrDirectory)) return false;
    if (entry->directory == ~0u) {
        uint32_t cluster = entry->cluster;
        entry->directory = FatDirectoryAt(volume, cluster);
    }
    uint32_t dir = entry->directory;
    to = from;
    if (memcmp(fields, ".          ", 11) == 0) return true;
    if (memcmp(fields, "..         ", 11) == 0) {
        if (to.size() > 1) to.pop_back();
        to.back() = dir;
        return true;
    }
    for (uint32_t d : to)
        if (d == dir) return false;
    to.push_back(dir);
    return true;
}

// The directory that a directory part names, or -1. The parts that it shares
// with the path resolved last are not looked up again.
static int64_t ResolveDirectory(FatVolume& volume, const std::string& dir) {
    FatTrail& trail = volume.trail;
    if (trail.known && dir == trail.text) return trail.result;
    if (trail.after.empty()) trail.after.push_back({0});
    trail.known = true;
    trail.text = dir;
    trail.result = -1;
    size_t k = 0;
    bool shared = true;
    for (size_t start = 0;;) {
        while (start < dir.size() && Separator(dir[start])) start++;
        if (start == dir.size()) break;
        size_t end = start;
        while (end < dir.size() && !Separator(dir[end])) end++;
        std::array<uint8_t, 11> fields;
        FieldsOf(dir.data() + start, end - start, fields.data());
        bool wildcard = HasWildcard(dir.data() + start, end - start);
        start = end;
        if (shared && k < trail.parts.size() && trail.parts[k] == fields) {
            k++;
            continue;
        }
        shared = false;
        trail.parts.resize(k);
        if (trail.after.size() < k + 2) trail.after.resize(k + 2);
        if (wildcard || !StepInto(volume, trail.after[k], fields.data(), trail.after[k + 1])) return -1;
        trail.parts.push_back(fields);
        k++;
    }
    trail.result = trail.after[k].back();
    return trail.result;
}

static void Found(const FatListed& entry, SearchRecord& record) {
    record.attribute = entry.attribute;
    record.dateTime = entry.dateTime;
    record.size = (int32_t)entry.size;
    record.sizeHigh = 0;
    memcpy(record.name.chars, entry.name, sizeof entry.name);
    record.name.length = entry.nameLength;
}

static uint16_t NextMatch(FatVolume& volume, SearchRecord& record) {
    uint8_t* state = record.state;
    uint32_t dir = Load32(state + StateDirectory);
    if (dir >= volume.directories.size()) {
        state[StateDrive] = 0;
        return ErrorNoMoreFiles;
    }
    const FatDirectory& directory = volume.directories[dir];
    const std::vector<FatListed>& listing = directory.listed;  // read by FatFindFirst
    uint8_t mask = state[StateMask];
    if (state[StateNamed]) {
        size_t at = Load32(state + StateIndex);
        uint32_t i;
        while (NextNamed(directory, state + StatePattern, at, i)) {
            if (!MaskAdmits(listing[i].attribute, mask)) continue;
            Found(listing[i], record);
            Store32(state + StateIndex, (uint32_t)at);
            return 0;
        }
        state[StateDrive] = 0;
        return ErrorNoMoreFiles;
    }
    bool all = state[StateAll] != 0;
    for (uint32_t i = Load32(state + StateIndex); i < listing.size(); i++) {
        const FatListed& entry = listing[i];
        EntriesVisited++;
        if (!MaskAdmits(entry.attribute, mask)) continue;
        if (!all && !FieldsMatch(entry.fields, state + StatePattern)) continue;
        Found(entry, record);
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
    state[StateNamed] = !HasWildcard(path.name);
    Store32(state + StateDirectory, (uint32_t)dir);
    Store32(state + StateIndex, 0);
    Listing(volume, (uint32_t)dir);
    if (state[StateNamed]) {
        IndexNames(volume, (uint32_t)dir);
        Store32(state + StateIndex, (uint32_t)IndexHome(volume.directories[dir].byName, FieldsHash(state + StatePattern)));
    }
    return NextMatch(volume, record);
}

uint16_t FatFindNext(FatVolume& volume, SearchRecord& record) { return NextMatch(volume, record); }

const FatListed* FatEntryOf(FatVolume& volume, const DosPath& path, uint16_t& code) {
    int64_t dir = ResolveDirectory(volume, path.dir);
    code = ErrorPathNotFound;
    if (dir < 0) return nullptr;
    code = ErrorFileNotFound;
    if (HasWildcard(path.name) || path.name.empty()) return nullptr;
    uint8_t fields[11];
    FieldsOf(path.name, fields);
    const FatListed* entry = FindEntry(volume, (uint32_t)dir, fields);
    if (entry != nullptr) code = 0;
    return entry;
}

uint16_t FatAttributes(FatVolume& volume, const DosPath& path, uint8_t& attribute) {
    if (IsRoot(path)) {
        attribute = AttrDirectory;
        return 0;
    }
    uint16_t code;
    const FatListed* entry = FatEntryOf(volume, path, code);
    if (entry != nullptr) attribute = entry->attribute;
    return code;
}
