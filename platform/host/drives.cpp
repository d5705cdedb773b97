// The host's mount table: DOS_DRIVES names each drive's FAT image or folder,
// as a DOS emulator's mount commands would, or a folder inside an image
// (IMAGE:\FOLDER), which is then the drive's root, as SUBST makes one on DOS.
// Without it the system's own drives serve (os.h). The first drive named is
// the current drive; the current directory of every drive is its root.
#include <stdlib.h>

#include <string>

#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/host/fat/fat.h"
#include "platform/host/folder/folder.h"
#include "platform/host/host.h"
#include "platform/host/os.h"
#include "platform/search.h"

// What each kind of drive does for the mount table, by HostDriveKind.
struct DriveProcedures {
    int patternMost;  // what reaches its search of a pattern
    // False and the reason when a drive named in DOS_DRIVES cannot serve.
    bool (*ready)(void* served, std::string& why);
    uint16_t (*findFirst)(void* served, const DosPath& path, uint8_t mask, SearchRecord& record);
    uint16_t (*findNext)(void* served, SearchRecord& record);
    uint16_t (*attributes)(void* served, const DosPath& path, uint8_t& attribute);
};

// An image holds what it holds; a damaged one is an empty drive.
static bool ReadyOnImage(void*, std::string&) { return true; }
static uint16_t FindFirstOnImage(void* served, const DosPath& path, uint8_t mask, SearchRecord& record) {
    return FatFindFirst(*(FatVolume*)served, path, mask, record);
}
static uint16_t FindNextOnImage(void* served, SearchRecord& record) { return FatFindNext(*(FatVolume*)served, record); }
static uint16_t AttributesOnImage(void* served, const DosPath& path, uint8_t& attribute) {
    return FatAttributes(*(FatVolume*)served, path, attribute);
}

// A folder named must be one that can be listed.
static bool ReadyOnFolder(void* served, std::string& why) { return FolderListable(*(FolderDrive*)served, why); }
static uint16_t FindFirstOnFolder(void* served, const DosPath& path, uint8_t mask, SearchRecord& record) {
    return FolderFindFirst(*(FolderDrive*)served, path, mask, record);
}
static uint16_t FindNextOnFolder(void* served, SearchRecord& record) {
    return FolderFindNext(*(FolderDrive*)served, record);
}
static uint16_t AttributesOnFolder(void* served, const DosPath& path, uint8_t& attribute) {
    return FolderAttributes(*(FolderDrive*)served, path, attribute);
}

// A FAT drive's search takes 79 characters of a pattern, as DOS does; a
// folder's takes all 255.
static const DriveProcedures Kinds[HostDriveKinds] = {
    {79, ReadyOnImage, FindFirstOnImage, FindNextOnImage, AttributesOnImage},
    {255, ReadyOnFolder, FindFirstOnFolder, FindNextOnFolder, AttributesOnFolder},
};

static Drive Drives[26];
static char CurrentLetter = 'C';

[[noreturn]] static void BadEntry(const std::string& entry, const std::string& why) {
    std::string line = ProgramName() + ": DOS_DRIVES: bad entry \"" + entry + "\": " + why + "\n";
    WriteError(line.data(), (unsigned)line.size());
    exit(2);
}

// The parent and the last part of a DOS directory path.
static DosPath ParentAndName(const std::string& dir) {
    DosPath path;
    size_t end = dir.size();
    while (end > 0 && Separator(dir[end - 1])) end--;
    size_t start = end;
    while (start > 0 && !Separator(dir[start - 1])) start--;
    path.name = dir.substr(start, end - start);
    path.dir = dir.substr(0, start);
    return path;
}

// IMAGE:\FOLDER (or IMAGE:/FOLDER): the image is the longest such head that
// is a plain file, so a Windows path's own D:\ stays in it.
static bool SplitImageFolder(const std::string& path, std::string& image, std::string& folder) {
    for (size_t at = path.size(); at-- > 1;) {
        if (path[at - 1] != ':' || !Separator(path[at])) continue;
        std::string why;
        if (KindOfPath(path.substr(0, at - 1), why) != HostPlainFile) continue;
        image = path.substr(0, at - 1);
        folder = path.substr(at);
        return true;
    }
    return false;
}

// The drive's root: the image's folder that the entry names, which must be
// there. Its parts are names, never . or ..: the drive holds what is below.
static bool MountImageFolder(Drive& drive, const std::string& image, const std::string& folder, std::string& why) {
    FatVolume* volume = OpenFatImage(image, why);
    if (volume == nullptr) return false;
    drive.kind = DriveOnImage;
    drive.served = volume;
    if (!RealFolder(image, drive.source, why)) drive.source = image;
    for (const std::string& part : DirectoryParts(folder)) {
        if (part == "." || part == "..") {
            why = "the folder inside the image is named from its root, without . or ..";
            return false;
        }
        drive.base += "\\" + part;
    }
    uint8_t attribute = 0;
    if (!drive.base.empty() &&
        (FatAttributes(*volume, ParentAndName(drive.base), attribute) != 0 || (attribute & AttrDirectory) == 0)) {
        why = "no folder " + drive.base + " in " + image;
        return false;
    }
    return true;
}

// A drive's image or folder; false and the reason when the path is neither.
static bool Mount(Drive& drive, char letter, const std::string& path, std::string& why) {
    HostPathKind kind = KindOfPath(path, why);
    std::string image, folder;
    if (kind == HostMissing && SplitImageFolder(path, image, folder))
        return MountImageFolder(drive, image, folder, why);
    if (kind == HostMissing) return false;
    if (kind == HostPlainFile) {
        drive.kind = DriveOnImage;
        drive.served = OpenFatImage(path, why);
        // RealFolder resolves a file's path as well as a folder's.
        if (drive.served != nullptr && !RealFolder(path, drive.source, why)) drive.source = path;
        return drive.served != nullptr;
    }
    if (kind != HostFolder) {
        why = "neither a FAT image nor a folder";
        return false;
    }
    std::string real;
    if (!RealFolder(path, real, why)) return false;
    drive.kind = DriveOnFolder;
    drive.served = OpenFolder(real, letter);
    drive.source = real;
    return true;
}

void StartDrives() {
    // The programs with drives are the ones with a heap: its setting is
    // checked at start too, before anything is written.
    StartHeap();
    std::string text;
    if (!HostVariable("DOS_DRIVES", text)) {
        std::string roots[26], why;
        CurrentLetter = DefaultDrives(roots);
        for (int i = 0; i < 26; i++)
            if (!roots[i].empty()) Mount(Drives[i], (char)('A' + i), roots[i], why);
        return;
    }
    bool first = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) {
            if (end == text.size() && !first) break;
            BadEntry(entry, "an empty entry; entries are LETTER=PATH, separated by ;");
        }
        char letter = UpperAscii(entry[0]);
        if (entry.size() < 3 || letter < 'A' || letter > 'Z' || entry[1] != '=')
            BadEntry(entry, "not of the form LETTER=PATH");
        Drive& drive = Drives[letter - 'A'];
        if (drive.served != nullptr)
            BadEntry(entry, std::string("drive ") + letter + ": is given twice");
        std::string why;
        if (!Mount(drive, letter, entry.substr(2), why) || !Kinds[drive.kind].ready(drive.served, why))
            BadEntry(entry, why);
        if (first) CurrentLetter = letter;
        first = false;
    }
}

static Drive* MountedDrive(char letter) {
    letter = UpperAscii(letter);
    if (letter < 'A' || letter > 'Z') return nullptr;
    Drive& drive = Drives[letter - 'A'];
    return drive.served != nullptr ? &drive : nullptr;
}

// Splits a DOS path into its drive, its directory part and its last part.
// A path without a drive is on the current drive; every path starts at the
// root, which is every drive's current directory.
static void SplitPath(const ShortString& text, int most, DosPath& path) {
    int length = text.length < most ? text.length : most;
    const char* p = text.chars;
    int start = length >= 2 && p[1] == ':' ? 2 : 0;
    int last = length - 1;
    while (last >= start && !Separator(p[last])) last--;
    path.dir.assign(p + start, (size_t)(last + 1 - start));
    path.name.assign(p + last + 1, (size_t)(length - last - 1));
}

// A path on a drive whose root is an image's folder, as the image names it.
static void Rebase(const Drive& drive, DosPath& path) {
    if (drive.base.empty()) return;
    size_t start = 0;
    while (start < path.dir.size() && Separator(path.dir[start])) start++;
    path.dir = drive.base + "\\" + path.dir.substr(start);
}

static char LetterOf(const ShortString& text) {
    return text.length >= 2 && text.chars[1] == ':' ? UpperAscii(text.chars[0]) : CurrentLetter;
}

// Reused from call to call: a walk makes thousands of searches.
static DosPath Path;

uint16_t FindFirst(const ShortString& pattern, uint8_t mask, SearchRecord& record) {
    record.state[StateDrive] = 0;
    char letter = LetterOf(pattern);
    Drive* drive = MountedDrive(letter);
    if (drive == nullptr) return ErrorPathNotFound;
    const DriveProcedures& kind = Kinds[drive->kind];
    SplitPath(pattern, kind.patternMost, Path);
    Rebase(*drive, Path);
    uint16_t code = kind.findFirst(drive->served, Path, mask, record);
    if (code == 0) record.state[StateDrive] = (uint8_t)letter;
    return code;
}

bool OpenFindsAsSearch(const ShortString&) { return false; }

void SearchFoundFile(const ShortString&, const SearchRecord&) {}

uint8_t PatternMost(const ShortString& dir) {
    Drive* drive = MountedDrive(LetterOf(dir));
    return drive != nullptr ? (uint8_t)Kinds[drive->kind].patternMost : 255;
}

uint16_t FindNext(SearchRecord& record) {
    uint8_t letter = record.state[StateDrive];
    if (letter < 'A' || letter > 'Z') return ErrorNoMoreFiles;
    Drive& drive = Drives[letter - 'A'];
    if (drive.served == nullptr) return ErrorNoMoreFiles;
    return Kinds[drive.kind].findNext(drive.served, record);
}

uint16_t FileAttributes(const ShortString& text, uint8_t& attribute) {
    Drive* drive = MountedDrive(LetterOf(text));
    if (drive == nullptr) return ErrorInvalidDrive;
    DosPath& path = Path;
    SplitPath(text, 255, path);
    // C:\DOS\ names the directory C:\DOS; the root of a drive that is an
    // image's folder names that folder.
    Rebase(*drive, path);
    if (path.name.empty()) path = ParentAndName(path.dir);
    return Kinds[drive->kind].attributes(drive->served, path, attribute);
}

bool DriveOfPath(const ShortString& text, Drive& drive, DosPath& path) {
    Drive* mounted = MountedDrive(LetterOf(text));
    if (mounted == nullptr) return false;
    SplitPath(text, 255, path);
    Rebase(*mounted, path);
    drive = *mounted;
    return true;
}

uint16_t CurrentDirectory(uint8_t drive, ShortString& path) {
    char letter = drive == 0 ? CurrentLetter : drive <= 26 ? (char)('A' + drive - 1) : 0;
    if (MountedDrive(letter) == nullptr) return ErrorInvalidDrive;
    Clear(path);
    AppendChar(path, letter);
    Append(path, ":\\");
    return 0;
}

static bool SameIdentity(const uint32_t a[4], const uint32_t b[4]) {
    for (int i = 0; i < 4; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether the image folder `inner` ("\\SAME\\DEEP") is `outer` or lies below it.
static bool BaseWithin(const std::string& outer, const std::string& inner) {
    if (inner.size() < outer.size()) return false;
    for (size_t i = 0; i < outer.size(); i++)
        if (UpperAscii(outer[i]) != UpperAscii(inner[i])) return false;
    return inner.size() == outer.size() || Separator(inner[outer.size()]);
}

// Images by the identity of the image file and the folder of it that is the
// root; folders by the identity of their roots and of the folders above b's.
DriveKinship KinshipOfDrives(char a, char b) {
    Drive* first = MountedDrive(a);
    Drive* second = MountedDrive(b);
    if (first == nullptr || second == nullptr || first == second || first->kind != second->kind) return DrivesApart;
    if (first->kind == DriveOnImage) {
        FatVolume* one = (FatVolume*)first->served;
        FatVolume* other = (FatVolume*)second->served;
        if (!one->identified || !other->identified || !SameIdentity(one->identity, other->identity) ||
            !BaseWithin(first->base, second->base))
            return DrivesApart;
        return first->base.size() == second->base.size() ? DrivesOne : DriveWithin;
    }
    uint32_t top[4], id[4];
    if (!HostPathIdentity(first->source, top)) return DrivesApart;
    std::string path = second->source;
    if (HostPathIdentity(path, id) && SameIdentity(top, id)) return DrivesOne;
    for (;;) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || slash + 1 == path.size()) return DrivesApart;
        path.resize(slash == 0 || path[slash - 1] == ':' ? slash + 1 : slash);
        if (HostPathIdentity(path, id) && SameIdentity(top, id)) return DriveWithin;
    }
}
