// Current directory: DOS gives it without drive and leading backslash (47h);
// the drive letter comes from the drive number (19h for the current drive).
#include "platform/directory.h"
#include "platform/dos/dos.h"

uint16_t CurrentDirectory(uint8_t drive, ShortString& path) {
    uint8_t number = (uint8_t)(drive - 1);
    if (drive == 0) {
        DosRegisters r{};
        r.ax = 0x1900;
        Dos(r);
        number = (uint8_t)r.ax;
    }
    char reply[64];
    DosRegisters r{};
    r.ax = 0x4700;
    r.dx = drive;
    r.si = Near(reply);
    Dos(r);
    if (r.carry) return r.ax != 0 ? r.ax : 15;
    Clear(path);
    AppendChar(path, (char)('A' + number));
    Append(path, ":\\");
    for (int i = 0; i < 64 && reply[i] != 0; i++) AppendChar(path, reply[i]);
    return 0;
}

// By the canonical paths of the two roots: a SUBST drive's is the directory
// it stands for.
static int RootText(char letter, char canonical[128]) {
    ShortString root;
    Clear(root);
    AppendChar(root, letter);
    Append(root, ":\\");
    if (!Truename(root, canonical)) return -1;
    int n = 0;
    while (canonical[n] != 0) n++;
    if (n > 3 && canonical[n - 1] == '\\') canonical[--n] = 0;
    return n;
}

// DOS reads the disk afresh at each search.
void WatchDrives() {}

DriveKinship KinshipOfDrives(char a, char b) {
    char first[128], second[128];
    int n = RootText(a, first), m = RootText(b, second);
    if (n < 0 || m < 0 || (uint8_t)(a & ~0x20) == (uint8_t)(b & ~0x20)) return DrivesApart;
    for (int i = 0; i < n; i++)
        if (i >= m || first[i] != second[i]) return DrivesApart;
    if (m == n) return DrivesOne;
    return first[n - 1] == '\\' || second[n] == '\\' ? DriveWithin : DrivesApart;
}
