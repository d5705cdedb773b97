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
