// Reading a host directory into a listing on Windows, and keeping it: a walk
// goes over the same directories again and again. Each use checks the
// directory's write time (one call) and reads it again when that differs, or
// when the reading came within moments of a change. Reparse points (links,
// junctions) are neither listed nor entered. Every path goes to the system in
// the \\?\ form (paths.h), so that every name listed can be read.
#include <windows.h>

#include <algorithm>

#include "platform/directory.h"
#include "platform/host/folder/folder.h"
#include "platform/host/windows/paths.h"
#include "platform/host/windows/text.h"

// A directory changed less than this long before it was read may have
// changed again within the same tick of the file system's clock.
static const int64_t SettleTicks = 10000000;  // 1 s in 100 ns

// A directory as Windows tells it: by its last write time.
struct FolderIdentity {
    int64_t written;  // in 100 ns ticks since 1601
};

void FolderIdentityDrop::operator()(FolderIdentity* identity) const { delete identity; }

static const int64_t UnixEpochTicks = 116444736000000000LL;  // 1601 to 1970

static int64_t TicksOf(const FILETIME& t) { return (int64_t)((uint64_t)t.dwHighDateTime << 32 | t.dwLowDateTime); }

static int64_t SecondsOf(const FILETIME& t) {
    int64_t ticks = TicksOf(t) - UnixEpochTicks;
    return ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
}

static std::wstring HostPath(const std::string& host) { return SystemPath(host); }

// The folder that holds a directory below a drive's root: "X:/a" for
// "X:/a/b", "X:/" for "X:/a". The \\?\ form takes ".." as a name.
static std::string ParentOf(const std::string& host) {
    size_t slash = host.rfind('/');
    if (slash == std::string::npos) return host;
    return slash == 2 && host[1] == ':' ? host.substr(0, 3) : host.substr(0, slash);
}

static bool DirectoryData(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void NoteIdentity(FolderListing& listing, const WIN32_FILE_ATTRIBUTE_DATA& self, int64_t readAt) {
    int64_t written = TicksOf(self.ftLastWriteTime);
    listing.identity->written = written;
    listing.settled = written + SettleTicks < readAt;
}

static FolderEntry EntryOf(const std::string& name, DWORD attributes, const FILETIME& written, uint64_t size,
                           bool dot) {
    FolderEntry entry;
    entry.name = name;
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.attribute = directory ? AttrDirectory : 0;
    if (!dot) {
        if (attributes & FILE_ATTRIBUTE_READONLY) entry.attribute |= AttrReadOnly;
        if (attributes & FILE_ATTRIBUTE_HIDDEN) entry.attribute |= AttrHidden;
        if (attributes & FILE_ATTRIBUTE_SYSTEM) entry.attribute |= AttrSystem;
    }
    entry.dateTime = PackedDateTime(SecondsOf(written));
    entry.size = directory ? 0 : size;
    entry.examined = true;
    entry.gone = false;
    return entry;
}

static void ReadListing(FolderListing& listing, bool atRoot) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    listing.generation++;
    listing.entries.clear();
    listing.dots = 0;
    listing.present = false;
    listing.failure.clear();
    std::wstring path = HostPath(listing.host);
    WIN32_FILE_ATTRIBUTE_DATA self, parent;
    if (!DirectoryData(path, self)) return;
    listing.present = true;
    NoteIdentity(listing, self, TicksOf(now));
    std::wstring slashed = path.back() == L'\\' ? path : path + L"\\";
    if (!atRoot && DirectoryData(HostPath(ParentOf(listing.host)), parent)) {
        listing.entries.push_back(EntryOf(".", self.dwFileAttributes, self.ftLastWriteTime, 0, true));
        listing.entries.push_back(EntryOf("..", parent.dwFileAttributes, parent.ftLastWriteTime, 0, true));
        listing.dots = 2;
    }
    // A directory that is there but cannot be read holds nothing; one gone
    // since, or an empty root, is no failure. A name holding a backslash (a Linux
    // name, through wine) would read as two parts of a path.
    WIN32_FIND_DATAW d;
    HANDLE find = FindFirstFileExW((slashed + L"*").c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    DWORD error = find == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_NO_MORE_FILES;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (d.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) continue;
            if (wcschr(d.cFileName, L'\\') != nullptr) continue;
            std::string name = Utf8Of(d.cFileName);
            if (name.empty() || name == "." || name == "..") continue;
            uint64_t size = (uint64_t)d.nFileSizeHigh << 32 | d.nFileSizeLow;
            listing.entries.push_back(EntryOf(name, d.dwFileAttributes, d.ftLastWriteTime, size, false));
        } while (FindNextFileW(find, &d));
        error = GetLastError();
        FindClose(find);
    }
    if (error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        listing.failure = SystemMessage(error);
    std::sort(listing.entries.begin() + listing.dots, listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

// A directory is checked by its time of last write alone, watched or not.
void WatchDrives() {}

void TrackListing(FolderListing& listing) { listing.identity.reset(new FolderIdentity{0}); }

// The directory's search tells every entry's facts: each is examined as read.
bool ExamineEntry(FolderListing&, FolderEntry& entry) { return !entry.gone; }

FolderListing& CurrentListing(FolderDrive& drive, uint32_t number, bool) {
    FolderListing& listing = *drive.listings[number];
    bool atRoot = listing.host == drive.root;
    // Never read yet: the reading itself finds out whether it is a directory.
    if (listing.generation == 0) {
        ReadListing(listing, atRoot);
        return listing;
    }
    WIN32_FILE_ATTRIBUTE_DATA self;
    if (!DirectoryData(HostPath(listing.host), self)) {
        ListingGone(listing);
        return listing;
    }
    if (!listing.settled || !listing.present || TicksOf(self.ftLastWriteTime) != listing.identity->written)
        ReadListing(listing, atRoot);
    return listing;
}
