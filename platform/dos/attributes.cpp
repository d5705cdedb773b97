// File attribute query, 4300h. A drive's root has no directory entry of its
// own, and some DOS versions fail the query for it; a root text (C:\ and the
// like) is then a directory exactly when its drive exists.
#include "platform/attributes.h"
#include "platform/dos/dos.h"

static bool IsRootText(const ShortString& path) {
    uint8_t letter = (uint8_t)(CharAt(path, 1) & ~0x20);
    return path.length == 3 && letter >= 'A' && letter <= 'Z' && CharAt(path, 2) == ':' && CharAt(path, 3) == '\\';
}

// Asks for the drive's current directory (47h), which fails for no drive.
static bool DriveExists(uint8_t letter) {
    char reply[64];
    DosRegisters r{};
    r.ax = 0x4700;
    r.dx = (uint16_t)(letter - 'A' + 1);
    r.si = Near(reply);
    Dos(r);
    return !r.carry;
}

uint16_t FileAttributes(const ShortString& path, uint8_t& attribute) {
    char name[128];
    PathText(path, name, 127);
    DosRegisters r{};
    r.ax = 0x4300;
    r.dx = Near(name);
    Dos(r);
    if (!r.carry) {
        attribute = (uint8_t)r.cx;
        return 0;
    }
    if (IsRootText(path) && DriveExists((uint8_t)(CharAt(path, 1) & ~0x20))) {
        attribute = 0x10;
        return 0;
    }
    return r.ax != 0 ? r.ax : 2;
}
