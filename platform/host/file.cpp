// The file service on a host: a small table of open files, the handle being
// the place in it. Each is a file of a FAT image (fat/file.cpp), a host file
// (a folder drive's, found by the drive's own names, or one named on the
// command line) or standard input, which holds place 0 from the start as
// handle 0 does on DOS.
#include <stdlib.h>

#include "platform/file.h"
#include "platform/host/drives.h"
#include "platform/host/fat/fat.h"
#include "platform/host/folder/folder.h"
#include "platform/host/os.h"
#include "platform/script_names.h"

// More than DOS gives a program, fewer than a host allows a process.
static const int FileHandles = 64;
// Files that FileIdentify keeps open: more than a comparison opens at once,
// and with those fewer than the table holds.
static const int KeptMost = 32;

enum OpenKind : uint8_t { OpenFree, OpenInput, OpenFat, OpenHost };

struct OpenFile {
    OpenKind kind;
    FatVolume* volume;
    FatReading fat;
    intptr_t host;
    // A host file's size as its open found it (sized), which FileSize gives.
    bool sized;
    uint64_t size;
    // Identified by FileIdentify, and open still for its reading: by the
    // DOS path it was opened by, with its identity.
    bool kept;
    ShortString path;
    FileIdentity identity;
};

static OpenFile Files[FileHandles] = {{OpenInput, nullptr, {}, 0, false, 0, false, {}, {}}};
static int KeptCount;

static void CloseFile(OpenFile& file) {
    if (file.kind == OpenHost) CloseHostFile(file.host);
    if (file.kind == OpenInput) CloseHostFile(HostStandardInput());
    file.fat.runs.clear();
    if (file.kept) KeptCount--;
    file.kept = false;
    file.kind = OpenFree;
}

// A kept file gives its place up where no place is free.
static bool FreePlace(uint16_t& handle) {
    int kept = -1;
    for (int i = 0; i < FileHandles; i++) {
        if (Files[i].kind == OpenFree) {
            handle = (uint16_t)i;
            return true;
        }
        if (Files[i].kept && kept < 0) kept = i;
    }
    if (kept < 0) return false;
    CloseFile(Files[kept]);
    handle = (uint16_t)kept;
    return true;
}

// Where the files kept are fewer than KeptMost; else closed.
static void Keep(OpenFile& file, const ShortString& path, const FileIdentity& identity) {
    if (KeptCount >= KeptMost) {
        CloseFile(file);
        return;
    }
    file.kept = true;
    Store(file.path, path);
    file.identity = identity;
    KeptCount++;
}

// The file kept for the path, taken up again as a file newly opened.
static bool TakeKept(const ShortString& path, uint16_t& handle, FileIdentity* identity) {
    for (int i = 0; i < FileHandles; i++) {
        OpenFile& file = Files[i];
        if (!file.kept || !Equal(file.path, path)) continue;
        file.kept = false;
        KeptCount--;
        if (identity != nullptr) *identity = file.identity;
        handle = (uint16_t)i;
        return true;
    }
    return false;
}

// The system's handles are the kept files' too: they are closed for one
// that is refused for want of them, and it is tried once more.
static FileStatus OpenOnHost(const std::string& path, bool plain, uint16_t& handle, uint16_t place,
                             FileIdentity* identity) {
    intptr_t host;
    HostFacts facts;
    FileStatus status = OpenHostReading(path, plain, host, facts);
    if (status == FileNoHandle && KeptCount > 0) {
        FileCloseKept();
        status = OpenHostReading(path, plain, host, facts);
    }
    if (status != FileDone) return status;
    OpenFile& file = Files[place];
    file.kind = OpenHost;
    file.host = host;
    file.sized = facts.sized;
    file.size = facts.size;
    if (identity != nullptr) {
        *identity = FileIdentity{};
        if (facts.identified) {
            identity->kind = IdentityHost;
            identity->medium[0] = facts.id[0];
            identity->medium[1] = facts.id[1];
            identity->entry[0] = facts.id[2];
            identity->entry[1] = facts.id[3];
        }
    }
    handle = place;
    return FileDone;
}

static FileStatus OpenOnImage(void* served, const DosPath& path, uint16_t& handle, uint16_t place,
                              FileIdentity* identity) {
    FatVolume* volume = (FatVolume*)served;
    OpenFile& file = Files[place];
    FileStatus status = FatOpenFile(*volume, path, file.fat, identity);
    if (status != FileDone) return status;
    file.kind = OpenFat;
    file.volume = volume;
    handle = place;
    return FileDone;
}

// By the listings as they stand first: the open itself tells that the file
// is there still, and only where it is not are the directories of its path
// checked and the open tried again.
static FileStatus OpenOnFolder(void* served, const DosPath& path, uint16_t& handle, uint16_t place,
                               FileIdentity* identity) {
    FolderDrive& drive = *(FolderDrive*)served;
    std::string host;
    uint8_t attribute;
    if (FolderKnownFileOf(drive, path, host, attribute) && !(attribute & AttrDirectory)) {
        FileStatus status = OpenOnHost(host, true, handle, place, identity);
        if (status == FileDone || status == FileNoHandle) return status;
    }
    if (FolderFileOf(drive, path, host, attribute) != 0) return FileMissing;
    if (attribute & AttrDirectory) return FileUnreadable;
    return OpenOnHost(host, true, handle, place, identity);
}

// Opening a drive's file, by HostDriveKind.
static FileStatus (*const OpenOnDrive[HostDriveKinds])(void* served, const DosPath& path, uint16_t& handle,
                                                   uint16_t place, FileIdentity* identity) = {OpenOnImage,
                                                                                              OpenOnFolder};

static FileStatus OpenDriveFile(const ShortString& path, uint16_t& handle, FileIdentity* identity) {
    if (TakeKept(path, handle, identity)) return FileDone;
    uint16_t place;
    if (!FreePlace(place)) return FileNoHandle;
    Drive drive;
    DosPath split;
    if (!DriveOfPath(path, drive, split)) return FileMissing;
    return OpenOnDrive[drive.kind](drive.served, split, handle, place, identity);
}

FileStatus FileOpen(const ShortString& path, uint16_t& handle) { return OpenDriveFile(path, handle, nullptr); }

FileStatus FileOpenIdentified(const ShortString& path, uint16_t& handle, FileIdentity& identity) {
    return OpenDriveFile(path, handle, &identity);
}

// Opened as for its reading, which follows, and kept open for it.
FileStatus FileIdentify(const ShortString& path, FileIdentity& identity) {
    uint16_t handle;
    FileStatus status = OpenDriveFile(path, handle, &identity);
    if (status == FileDone) Keep(Files[handle], path, identity);
    return status;
}

FileStatus FileOpenNamed(const ShortString& name, uint16_t& handle) {
    uint16_t place;
    if (!FreePlace(place)) return FileNoHandle;
    if (name.length == 0) return FileMissing;
    return OpenOnHost(std::string(name.chars, name.length), false, handle, place, nullptr);
}

FileStatus FileOpenHost(const HostName& name, uint16_t& handle, FileIdentity& identity) {
    uint16_t place;
    if (!FreePlace(place)) return FileNoHandle;
    if (name.length == 0) return FileMissing;
    return OpenOnHost(std::string(name.chars, name.length), false, handle, place, &identity);
}

uint16_t FileStandardInput() { return 0; }

bool StandardInputIsConsole() { return HostInputIsConsole(); }

FileStatus FileRead(uint16_t handle, void* to, uint32_t count, uint32_t& got) {
    got = 0;
    if (handle >= FileHandles) return FileUnreadable;
    OpenFile& file = Files[handle];
    FileStatus status = FileUnreadable;
    if (file.kind == OpenFat) status = FatReadFile(*file.volume, file.fat, (uint8_t*)to, count, got);
    if (file.kind == OpenHost) status = ReadHostReading(file.host, to, count, got);
    if (file.kind == OpenInput) status = ReadHostReading(HostStandardInput(), to, count, got);
    return status;
}

FileStatus FileSize(uint16_t handle, uint32_t& low, uint32_t& high) {
    if (handle >= FileHandles) return FileUnreadable;
    OpenFile& file = Files[handle];
    uint64_t size = 0;
    if (file.kind == OpenFat)
        size = file.fat.size;
    else if (file.kind == OpenHost && file.sized)
        size = file.size;
    else if (file.kind != OpenHost || !HostReadingSize(file.host, size))
        return FileUnreadable;
    low = (uint32_t)size;
    high = (uint32_t)(size >> 32);
    return FileDone;
}

// Four megabytes: 128 KiB or more for each file of a comparison, in one
// block of the system's that is touched only as far as the reads go.
static const uint32_t BlockSpaceBytes = 4u << 20;
alignas(8) static uint8_t SmallSpace[12288];

uint8_t* FileBlockSpace(uint32_t& bytes) {
    static uint8_t* space = (uint8_t*)malloc(BlockSpaceBytes);
    bytes = space != nullptr ? BlockSpaceBytes : sizeof SmallSpace;
    return space != nullptr ? space : SmallSpace;
}

void FileClose(uint16_t handle) {
    if (handle < FileHandles && !Files[handle].kept) CloseFile(Files[handle]);
}

void FileCloseKept() {
    for (int i = 0; i < FileHandles && KeptCount > 0; i++)
        if (Files[i].kept) CloseFile(Files[i]);
}
