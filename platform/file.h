// Reading files: open by path, read in blocks from the start, close. A
// handle is the platform's own number for an open file; a handle is used by
// one caller at a time, and several may be open at once, as many as the
// platform gives (on DOS, what the FILES= setting and the program's handle
// table leave).
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// What an open or a read ends in.
enum FileStatus : uint8_t {
    FileDone = 0,        // opened, or bytes read (fewer than asked only at the end)
    FileMissing = 1,     // no such file or no such path
    FileNoHandle = 2,    // no handle free now: close one and try again
    FileUnreadable = 3,  // refused, a damaged file or disk, any other failure
};

// What tells one file from another, whatever name reached it: two opens of
// one file give the same identity, by any drive letter, link or spelling of
// its path. kind 0: nothing known, apart from every file.
enum : uint8_t { IdentityUnknown, IdentityHost, IdentityFat, IdentityDosName };

struct FileIdentity {
    uint8_t kind;
    uint32_t medium[4];  // the host volume, the image or the disk that holds it
    uint32_t entry[3];   // the file there: inode or file index, or its directory entry's place
    // FAT: the cluster where its chain ends, which every chain that meets it
    // shares; 0 when it has none.
    uint32_t chain;
};

enum FileKinship : uint8_t {
    FilesApart,        // two files, or nothing known of them
    FilesOne,          // one file by two names
    FilesCrossLinked,  // two directory entries whose cluster chains meet
};

inline FileKinship KinshipOf(const FileIdentity& a, const FileIdentity& b) {
    if (a.kind == IdentityUnknown || a.kind != b.kind) return FilesApart;
    for (int i = 0; i < 4; i++)
        if (a.medium[i] != b.medium[i]) return FilesApart;
    bool one = true;
    for (int i = 0; i < 3; i++) one = one && a.entry[i] == b.entry[i];
    if (one) return FilesOne;
    return a.chain != 0 && a.chain == b.chain ? FilesCrossLinked : FilesApart;
}

// C linkage: each service a plain symbol, a seam a test's probe wraps at link time.
extern "C" {

// Opens a file by its DOS path on one of the drives (C:\DIR\NAME.EXT), as
// the directory searches name it.
FileStatus FileOpen(const ShortString& path, uint16_t& handle);

// FileOpen, and the identity of the file opened; FileUnreadable as for
// FileIdentify.
FileStatus FileOpenIdentified(const ShortString& path, uint16_t& handle, FileIdentity& identity);

// The identity of a file found by its path, with no handle left open. The
// file is opened for it (on DOS only where no search noted it, see
// SearchFoundFile), and kept open, as many as there are handles to spare
// (on DOS 8), until FileCloseKept: the next FileOpen or FileOpenIdentified
// of the same path takes it up, at its start, in place of an open of its
// own. FileUnreadable also for a file of a FAT drive whose cluster chain is
// too short for its size: the file is there, and its identity is given.
FileStatus FileIdentify(const ShortString& path, FileIdentity& identity);

// Opens a file named on the command line as the user's shell names it: on
// DOS a DOS path, on a host a path of the host's own, whatever the drives.
FileStatus FileOpenNamed(const ShortString& name, uint16_t& handle);

// The handle of standard input, open from the start; closing it is allowed.
uint16_t FileStandardInput();

// Whether standard input is the console (a terminal on a host): a reader
// of it then waits on the user's typing.
bool StandardInputIsConsole();

// Reads up to count bytes from where the last read ended into the caller's
// memory; got is the number read, less than count only at the file's end.
FileStatus FileRead(uint16_t handle, void* to, uint32_t count, uint32_t& got);

// The size of a file just opened, as its directory entry gives it; the
// first read still starts at the file's start.
FileStatus FileSize(uint16_t handle, uint32_t& low, uint32_t& high);

// Memory for the blocks of files read side by side, and its size, at least
// 12288 bytes, aligned for any record: on DOS a part of the program's
// segment; on a host some megabytes where the system has them free, so that
// each read is large.
uint8_t* FileBlockSpace(uint32_t& bytes);

void FileClose(uint16_t handle);

// Closes the files that FileIdentify kept open and no open took up.
void FileCloseKept();

}
