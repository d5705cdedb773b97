// Current directory of a drive.
#pragma once
#include <stdint.h>
#include "common/shortstring.h"

// drive 0 is the current drive. 0 and a path that begins with the drive
// letter in upper case (C:\DOS), or an error code other than 0.
uint16_t CurrentDirectory(uint8_t drive, ShortString& path);

// How drive b stands to drive a: two letters of one drive (two mounts of one
// folder or image, a SUBST of a root), or b a directory within a.
enum DriveKinship : uint8_t { DrivesApart, DrivesOne, DriveWithin };
DriveKinship KinshipOfDrives(char a, char b);

// The program reads each file once and checks it as it opens it: the drives
// need not watch its directories for files changed in place after they were
// read, which on a folder drive costs the system a watch each.
void ReadEachFileOnce();
