// What a removal script needs of the platform: how the host's shell names
// each drive's files, how it calls this program, and the program's
// arguments as that shell hands them over, names with blanks in them whole.
// (Which shell it is, the build knows: each links its script's writer.)
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/file.h"

enum DriveKind : uint8_t {
    DriveNone,    // no drive of that letter
    DriveDos,     // a drive of DOS itself: its paths are the shell's own
    DriveFolder,  // a host folder: each file has a host path
    DriveImage,   // a FAT image file: its files are named inside it
};

// A host's name: longer than a ShortString holds, shorter than the longest
// a host allows.
const uint16_t HostNameMost = 1024;

struct HostName {
    uint16_t length;
    char chars[HostNameMost];
};

// The kind of the drive that a DOS path (C:\DIR\NAME.EXT, as the searches
// name it) lies on, and the host's name for it: on a DOS drive the path
// itself; on a folder drive the file's host path, as the host's shell takes
// it; on an image drive the image as mtools takes it, its host path with
// "@@" and the volume's byte offset after it where the volume does not start
// the file, and in inside the file's path in the image as mtools takes it
// (::/DIR/NAME.EXT; inside is empty on the other kinds). The name is empty
// when the drive holds no such file or the name does not fit.
DriveKind HostNameOf(const ShortString& path, HostName& name, HostName& inside);

// A number that two names of one file share: on an image drive the file's
// first cluster, which a second directory entry of it, or one cross-linked
// to it, holds too. 0 where the platform cannot tell (on a folder drive the
// script's own shell compares the two).
uint32_t FileFirstCluster(const ShortString& path);

// How a script calls this program: on DOS by its name, which the PATH
// finds; on a host by its full path.
void ProgramHostName(HostName& name);

// The arguments as the host's shell hands them over: quoted names whole on
// a host; on DOS the same as ArgumentText. Numbered from 1; false past the
// last, or when one does not fit.
uint16_t HostArgumentCount();
bool HostArgument(uint16_t n, HostName& name);

// Opens a file named by the host's name of it (FileOpenNamed for names of
// any length), and tells the identity of the file opened.
FileStatus FileOpenHost(const HostName& name, uint16_t& handle, FileIdentity& identity);
