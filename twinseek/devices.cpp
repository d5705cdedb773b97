// Device arguments become drive roots: only the first character counts.
#include "twinseek/devices.h"
#include "common/console.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/runtime.h"
#include "platform/search.h"

// Turns what was typed for a device into a root: d:\temp becomes D:\, and an empty text becomes
// the root of the current drive. Failures are reported here and end the program, so a caller gets
// back only a root.
static void AppendRoot(ShortString& root, char letter) {
    Clear(root);
    AppendChar(root, letter);
    Append(root, ":\\");
}

void CurrentDriveRoot(ShortString& root) {
    ShortString current;
    Clear(current);
    if (CurrentDirectory(0, current) != 0 || current.length == 0) {
        Beep();
        EndLine();
        Put("DEVICE ERROR");
        EndLine();
        Halt(0);
    }
    AppendRoot(root, (char)CharAt(current, 1));
}

bool DirectoryExists(const ShortString& path) {
    uint8_t attribute = 0;
    if (FileAttributes(path, attribute) != 0) return false;
    return (attribute & AttrDirectory) != 0;
}

void ResolveDevice(ShortString& device) {
    if (device.length == 0) {
        CurrentDriveRoot(device);
        return;
    }
    uint8_t letter = CharAt(device, 1);
    // Lower case letters lie 32 above upper case ones, so c (99) becomes C (67).
    if (letter >= 'a' && letter <= 'z') letter = (uint8_t)(letter - 32);
    if (letter < 'A' || letter > 'Z') {
        Put("ERROR IN DEVICE NAME ");
        Put(device);
        EndLine();
        Beep();
        Halt(0);
    }
    AppendRoot(device, (char)letter);
    // From here on device holds the root, so the message below is built from the letter.
    if (DirectoryExists(device)) return;
    Put("Device ");
    PutChar((char)letter);
    Put(": not found");
    EndLine();
    Beep();
    Halt(0);
}
