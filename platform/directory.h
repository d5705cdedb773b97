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

// The program reads its directories again later and must find them as they
// stand then, a file changed in place too (a report after a scan): the
// drives watch every directory for changes, which on a folder drive costs a
// watch each. Without it a drive tells a directory's own changes alone.
void WatchDrives();
