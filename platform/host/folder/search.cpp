// Directory search on a folder drive. Names are matched byte for byte but
// for ASCII case and the wildcards: "*" any run of characters, "?" any one;
// a pattern ending in ".*" or "." also takes a name without a dot, so "*.*"
// takes every name, as on a DOS drive.
#include <string.h>

#include "common/bytes.h"
#include "platform/host/folder/folder.h"
#include "platform/host/host.h"
#include "platform/host/os.h"

// Where a folder search keeps its place in the record. A search for one
// name, with no wildcard and no closing dot, goes by the listing's index
// (StateNamed): StateIndex is then its place there.
enum { StateAll = 2, StateNamed = 3, StateListing = 4, StateGeneration = 8, StateIndex = 12, StatePattern = 16 };
static_assert(StatePattern + 4 <= (int)sizeof(SearchRecord::state), "search state fits the record");

static bool Glob(const char* p, size_t pn, const char* s, size_t sn) {
    size_t pi = 0, si = 0, star = (size_t)-1, mark = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (pi < pn && (p[pi] == '?' || UpperAscii(p[pi]) == UpperAscii(s[si]))) {
            pi++;
            si++;
        } else if (star != (size_t)-1) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == '*') pi++;
    return pi == pn;
}

static bool NameMatches(const std::string& pattern, const std::string& name) {
    if (Glob(pattern.data(), pattern.size(), name.data(), name.size())) return true;
    if (name.find('.') != std::string::npos) return false;
    size_t n = pattern.size();
    if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0) return Glob(pattern.data(), n - 2, name.data(), name.size());
    if (n >= 1 && pattern[n - 1] == '.' && pattern != "." && pattern != "..")
        return Glob(pattern.data(), n - 1, name.data(), name.size());
    return false;
}

static std::string JoinHost(const std::string& dir, const std::string& name) {
    return dir.size() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

static uint32_t FoldedHash(const std::string& name) {
    uint32_t hash = HashStart();
    for (char c : name) hash = HashStep(hash, (uint8_t)UpperAscii(c));
    return HashEnd(hash);
}

static bool SameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (UpperAscii(a[k]) != UpperAscii(b[k])) return false;
    return true;
}

static void IndexNames(FolderListing& listing) {
    if (!listing.byName.places.empty() && listing.indexed == listing.generation) return;
    IndexClear(listing.byName, listing.entries.size());
    for (uint32_t i = 0; i < listing.entries.size(); i++)
        IndexAdd(listing.byName, FoldedHash(listing.entries[i].name), i);
    listing.indexed = listing.generation;
}

// The next entry from place `at` of the index whose name is `name` but for
// ASCII case, and that was not found gone.
static bool NextNamed(const FolderListing& listing, const std::string& name, size_t& at, uint32_t& entry) {
    return IndexNext(listing.byName, at,
                     [&](uint32_t e) { return !listing.entries[e].gone && SameFolded(listing.entries[e].name, name); },
                     entry);
}

// The entry of a name in a listing: the same bytes, else the first that
// differs only in ASCII case. entries.size() when there is none.
static size_t FindName(FolderListing& listing, const std::string& name) {
    IndexNames(listing);
    size_t at = IndexHome(listing.byName, FoldedHash(name));
    size_t first = listing.entries.size();
    uint32_t i;
    while (NextNamed(listing, name, at, i)) {
        if (listing.entries[i].name == name) return i;
        if (first == listing.entries.size()) first = i;
    }
    return first;
}

// A directory that cannot be read is skipped as an empty one, with one line
// on standard error the first time in a run: "cannot read C:\LOCKED: ...",
// the DOS path as the search named it (the first count parts of dir).
static void TellUnreadable(FolderDrive& drive, FolderListing& listing, const std::string& dir, size_t count) {
    if (listing.failure.empty() || listing.told) return;
    listing.told = true;
    std::vector<std::string> parts = DirectoryParts(dir);
    std::string line = ProgramName() + ": cannot read " + drive.letter + ":";
    for (size_t i = 0; i < count && i < parts.size(); i++) line += "\\" + parts[i];
    if (count == 0 || parts.empty()) line += "\\";
    line += ": " + listing.failure + "\n";
    EraseProgress();
    WriteError(line.data(), (unsigned)line.size());
}

// The DOS path of the directory that holds the one a path names, and the
// last name of it: "\\A\\" and "B" of "\\A\\B\\"; false at the root.
static bool SplitLastPart(const std::string& key, std::string& above, std::string& last) {
    size_t end = key.size();
    while (end > 0 && Separator(key[end - 1])) end--;
    size_t start = end;
    while (start > 0 && !Separator(key[start - 1])) start--;
    if (start == 0) return false;
    above = key.substr(0, start);
    last = key.substr(start, end - start);
    return last != "." && last != "..";
}

// A directory first met below one whose path is known, as a walk meets it
// moments after the search of the one above: found in that listing as it
// stands, by its own bytes, and read. The reading tells whether it is
// there still; where the name is not in the listing, or the directory is
// gone, the path is resolved from the root. -1 when that is needed.
static int64_t ListingBelowKnown(FolderDrive& drive, const std::string& key, bool whole) {
    std::string above, last;
    if (!SplitLastPart(key, above, last)) return -1;
    auto known = drive.listingOfPath.find(above);
    if (known == drive.listingOfPath.end()) return -1;
    FolderListing& up = *drive.listings[known->second];
    if (!up.present) return -1;
    size_t at = FindName(up, last);
    if (at < up.dots || at >= up.entries.size() || up.entries[at].name != last ||
        !(up.entries[at].attribute & AttrDirectory))
        return -1;
    uint32_t number = FolderListingOf(drive, JoinHost(up.host, last));
    FolderListing& listing = CurrentListing(drive, number, whole);
    if (!listing.present) return -1;
    TellUnreadable(drive, listing, key, (size_t)-1);
    drive.listingOfPath[key] = number;
    return number;
}

// The listing of the directory that the parts of a DOS path name, or -1;
// -2 when a directory on the way could not be listed. The directories on
// the way are wanted for a name each; the last one whole where so asked.
static int64_t ResolveListing(FolderDrive& drive, const std::string& key, bool whole) {
    auto known = drive.listingOfPath.find(key);
    if (known != drive.listingOfPath.end()) {
        FolderListing& listing = CurrentListing(drive, known->second, whole);
        TellUnreadable(drive, listing, key, (size_t)-1);
        if (listing.present) return known->second;
        drive.listingOfPath.erase(known);
    }
    int64_t below = ListingBelowKnown(drive, key, whole);
    if (below >= 0) return below;
    std::string host = drive.root;
    std::vector<std::string> parts = DirectoryParts(key);
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == "..") {
            if (host == drive.root) return -1;
            size_t slash = host.rfind('/');
            host = slash < drive.root.size() ? drive.root : host.substr(0, slash);
            continue;
        }
        FolderListing& listing = CurrentListing(drive, FolderListingOf(drive, host), false);
        TellUnreadable(drive, listing, key, i);
        size_t at = FindName(listing, part);
        if (at < listing.dots || at >= listing.entries.size() || !(listing.entries[at].attribute & AttrDirectory))
            return listing.failure.empty() ? -1 : -2;
        host = JoinHost(host, listing.entries[at].name);
    }
    uint32_t number = FolderListingOf(drive, host);
    FolderListing& listing = CurrentListing(drive, number, whole);
    TellUnreadable(drive, listing, key, parts.size());
    if (!listing.present) return -1;
    drive.listingOfPath[key] = number;
    return number;
}

static uint32_t PatternNumber(FolderDrive& drive, const std::string& pattern) {
    auto known = drive.patternNumber.find(pattern);
    if (known != drive.patternNumber.end()) return known->second;
    uint32_t number = (uint32_t)drive.patterns.size();
    drive.patterns.push_back(pattern);
    drive.patternNumber[pattern] = number;
    return number;
}

// Where a search goes on in a listing read again since its last entry:
// after that entry's name.
static size_t ResumeAfter(const FolderListing& listing, const ShortString& last) {
    std::string name(last.chars, last.length);
    if (listing.dots && name == ".") return 1;
    if (listing.dots && name == "..") return 2;
    size_t i = listing.dots;
    while (i < listing.entries.size() && !(name < listing.entries[i].name)) i++;
    return i;
}

static void Found(const FolderEntry& entry, SearchRecord& record) {
    record.attribute = entry.attribute;
    record.dateTime = entry.dateTime;
    record.size = (int32_t)(uint32_t)entry.size;
    record.sizeHigh = (uint32_t)(entry.size >> 32);
    StoreName(record.name, entry.name.data(), entry.name.size());
}

// A search by the index, read again since its last entry, goes on after
// that entry's name: the entries of one name are in byte order.
static uint16_t NextNamedMatch(FolderListing& listing, const std::string& text, SearchRecord& record) {
    uint8_t* state = record.state;
    IndexNames(listing);
    size_t at = Load32(state + StateIndex);
    bool resumed = Load32(state + StateGeneration) != listing.generation;
    std::string last;
    if (resumed) {
        at = IndexHome(listing.byName, FoldedHash(text));
        last.assign(record.name.chars, record.name.length);
    }
    uint32_t i;
    while (NextNamed(listing, text, at, i)) {
        FolderEntry& entry = listing.entries[i];
        if (!MaskAdmits(entry.attribute, state[StateMask])) continue;
        if (resumed && !(last < entry.name)) continue;
        if (!ExamineEntry(listing, entry)) continue;
        Found(entry, record);
        Store32(state + StateIndex, (uint32_t)at);
        Store32(state + StateGeneration, listing.generation);
        return 0;
    }
    state[StateDrive] = 0;
    return ErrorNoMoreFiles;
}

static uint16_t NextMatch(FolderDrive& drive, SearchRecord& record) {
    uint8_t* state = record.state;
    uint32_t number = Load32(state + StateListing);
    uint32_t pattern = Load32(state + StatePattern);
    if (number < drive.listings.size() && pattern < drive.patterns.size()) {
        FolderListing& listing = *drive.listings[number];
        const std::string& text = drive.patterns[pattern];
        if (state[StateNamed]) return NextNamedMatch(listing, text, record);
        size_t i = Load32(state + StateIndex);
        if (Load32(state + StateGeneration) != listing.generation) i = ResumeAfter(listing, record.name);
        uint8_t mask = state[StateMask];
        bool all = state[StateAll] != 0;
        for (; i < listing.entries.size(); i++) {
            FolderEntry& entry = listing.entries[i];
            EntriesVisited++;
            if (entry.gone || !MaskAdmits(entry.attribute, mask)) continue;
            if (!all && !NameMatches(text, entry.name)) continue;
            if (!ExamineEntry(listing, entry)) continue;
            Found(entry, record);
            Store32(state + StateIndex, (uint32_t)i + 1);
            Store32(state + StateGeneration, listing.generation);
            return 0;
        }
    }
    state[StateDrive] = 0;
    return ErrorNoMoreFiles;
}

FolderDrive* OpenFolder(const std::string& root, char letter) {
    FolderDrive* drive = new FolderDrive();
    drive->root = root;
    drive->letter = letter;
    PatternNumber(*drive, "*.*");
    return drive;
}

bool FolderListable(FolderDrive& drive, std::string& why) {
    const FolderListing& listing = CurrentListing(drive, FolderListingOf(drive, drive.root), true);
    why = listing.failure;
    return why.empty();
}

// A search of every name is a walk's: it wants the whole directory.
uint16_t FolderFindFirst(FolderDrive& drive, const DosPath& path, uint8_t mask, SearchRecord& record) {
    bool all = path.name == "*" || path.name == "*.*";
    int64_t number = ResolveListing(drive, path.dir, all);
    if (number < 0) {
        record.state[StateDrive] = 0;
        return number == -2 ? (uint16_t)SearchRefused : (uint16_t)ErrorPathNotFound;
    }
    uint8_t* state = record.state;
    state[StateMask] = mask;
    state[StateAll] = all;
    FolderListing& listing = *drive.listings[number];
    state[StateNamed] = !path.name.empty() && path.name.find_first_of("*?") == std::string::npos &&
                        (path.name.back() != '.' || path.name == "." || path.name == "..");
    Store32(state + StateListing, (uint32_t)number);
    Store32(state + StateGeneration, listing.generation);
    Store32(state + StateIndex, 0);
    Store32(state + StatePattern, state[StateAll] ? 0 : PatternNumber(drive, path.name));
    if (state[StateNamed]) {
        IndexNames(listing);
        Store32(state + StateIndex, (uint32_t)IndexHome(listing.byName, FoldedHash(path.name)));
    }
    uint16_t code = NextMatch(drive, record);
    return code != 0 && !listing.failure.empty() ? (uint16_t)SearchRefused : code;
}

uint16_t FolderFindNext(FolderDrive& drive, SearchRecord& record) { return NextMatch(drive, record); }

uint16_t FolderAttributes(FolderDrive& drive, const DosPath& path, uint8_t& attribute) {
    if (IsRoot(path)) {
        attribute = AttrDirectory;
        return 0;
    }
    int64_t number = ResolveListing(drive, path.dir, false);
    if (number < 0) return ErrorPathNotFound;
    FolderListing& listing = *drive.listings[number];
    size_t at = FindName(listing, path.name);
    if (path.name.find_first_of("*?") != std::string::npos || at >= listing.entries.size() ||
        !ExamineEntry(listing, listing.entries[at]))
        return ErrorFileNotFound;
    attribute = listing.entries[at].attribute;
    return 0;
}

uint16_t FolderFileOf(FolderDrive& drive, const DosPath& path, std::string& host, uint8_t& attribute) {
    int64_t number = ResolveListing(drive, path.dir, false);
    if (number < 0) return ErrorPathNotFound;
    FolderListing& listing = *drive.listings[number];
    // A host name may hold "*" or "?": here they stand for themselves.
    size_t at = FindName(listing, path.name);
    if (path.name.empty() || at >= listing.entries.size()) return ErrorFileNotFound;
    attribute = listing.entries[at].attribute;
    host = JoinHost(listing.host, listing.entries[at].name);
    return 0;
}

bool FolderKnownFileOf(FolderDrive& drive, const DosPath& path, std::string& host, uint8_t& attribute) {
    auto known = drive.listingOfPath.find(path.dir);
    if (known == drive.listingOfPath.end() || path.name.empty()) return false;
    FolderListing& listing = *drive.listings[known->second];
    if (!listing.present) return false;
    size_t at = FindName(listing, path.name);
    if (at >= listing.entries.size()) return false;
    attribute = listing.entries[at].attribute;
    host = JoinHost(listing.host, listing.entries[at].name);
    return true;
}
