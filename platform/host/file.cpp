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

enum OpenKind : uint8_t { OpenFree, OpenInput, OpenFat, OpenHost };

struct OpenFile {
    OpenKind kind;
    FatVolume* volume;
    FatReading fat;
    intptr_t host;
};

static OpenFile Files[FileHandles] = {{OpenInput, nullptr, {}, 0}};

static bool FreePlace(uint16_t& handle) {
    for (int i = 0; i < FileHandles; i++)
        if (Files[i].kind == OpenFree) {
            handle = (uint16_t)i;
            return true;
        }
    return false;
}

static FileStatus OpenOnHost(const std::string& path, bool plain, uint16_t& handle, uint16_t place) {
    intptr_t host;
    FileStatus status = OpenHostReading(path, plain, host);
    if (status != FileDone) return status;
    Files[place].kind = OpenHost;
    Files[place].host = host;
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

// The identity of a host file open at place.
static void HostIdentity(uint16_t place, FileIdentity& identity) {
    identity = FileIdentity{};
    uint32_t id[4];
    if (HostFileIdentity(Files[place].host, id)) {
        identity.kind = IdentityHost;
        identity.medium[0] = id[0];
        identity.medium[1] = id[1];
        identity.entry[0] = id[2];
        identity.entry[1] = id[3];
    }
}

static FileStatus OpenOnFolder(void* served, const DosPath& path, uint16_t& handle, uint16_t place,
                               FileIdentity* identity) {
    std::string host;
    uint8_t attribute;
    if (FolderFileOf(*(FolderDrive*)served, path, host, attribute) != 0) return FileMissing;
    if (attribute & AttrDirectory) return FileUnreadable;
    FileStatus status = OpenOnHost(host, true, handle, place);
    if (status == FileDone && identity != nullptr) HostIdentity(place, *identity);
    return status;
}

// Opening a drive's file, by HostDriveKind.
static FileStatus (*const OpenOnDrive[HostDriveKinds])(void* served, const DosPath& path, uint16_t& handle,
                                                   uint16_t place, FileIdentity* identity) = {OpenOnImage,
                                                                                              OpenOnFolder};

static FileStatus OpenDriveFile(const ShortString& path, uint16_t& handle, FileIdentity* identity) {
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

FileStatus FileIdentify(const ShortString& path, FileIdentity& identity) {
    uint16_t handle;
    FileStatus status = OpenDriveFile(path, handle, &identity);
    if (status == FileDone) FileClose(handle);
    return status;
}

FileStatus FileOpenNamed(const ShortString& name, uint16_t& handle) {
    uint16_t place;
    if (!FreePlace(place)) return FileNoHandle;
    if (name.length == 0) return FileMissing;
    return OpenOnHost(std::string(name.chars, name.length), false, handle, place);
}

FileStatus FileOpenHost(const HostName& name, uint16_t& handle, FileIdentity& identity) {
    uint16_t place;
    if (!FreePlace(place)) return FileNoHandle;
    if (name.length == 0) return FileMissing;
    FileStatus status = OpenOnHost(std::string(name.chars, name.length), false, handle, place);
    if (status == FileDone) HostIdentity(place, identity);
    return status;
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
    if (handle >= FileHandles) return;
    OpenFile& file = Files[handle];
    if (file.kind == OpenHost) CloseHostFile(file.host);
    if (file.kind == OpenInput) CloseHostFile(HostStandardInput());
    file.fat.runs.clear();
    file.kind = OpenFree;
}
