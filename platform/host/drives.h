// What the mount table hands the two kinds of drive: a DOS path split into
// its directory parts and its last part, and the first byte of every search
// record, which names the drive that a search runs on.
#pragma once
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/search.h"

struct DosPath {
    std::string dir;   // up to the last separator, as given ("\\SUB\\DEEP\\"); may be empty
    std::string name;  // the rest: a name or a pattern; may be empty
};

inline bool Separator(char c) { return c == '\\' || c == '/'; }

// The names of a directory part from the root, "." and ".." as given.
inline std::vector<std::string> DirectoryParts(const std::string& dir) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : dir) {
        if (!Separator(c)) {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The kinds of drive, each served by its own row of procedures: the mount
// table's (drives.cpp) and the file service's (file.cpp), in this order;
// the shell's names of their files differ too (script_names.cpp).
enum HostDriveKind : uint8_t { DriveOnImage, DriveOnFolder, HostDriveKinds };

// A mounted drive: its kind, and what that kind's procedures are handed,
// a FatVolume or a FolderDrive; nothing when no drive is mounted.
struct Drive {
    HostDriveKind kind;
    void* served;
    std::string source;  // the image file or the folder, as the host names it
    // The image's folder that is the drive's root ("\\WINDOWS"); empty: its root.
    std::string base;
};

// The drive that a DOS path names, and the path split on it, as the drive's
// procedures take it; false when no drive is mounted there (drives.cpp).
bool DriveOfPath(const ShortString& text, Drive& drive, DosPath& path);

inline bool IsRoot(const DosPath& path) {
    for (char c : path.dir)
        if (!Separator(c)) return false;
    return path.name.empty();
}

// record.state[StateDrive] holds the drive letter while a search goes on,
// 0 once it has ended; the rest of the state belongs to the drive's kind.
enum { StateDrive = 0, StateMask = 1 };

// Error codes, as DOS gives them.
enum : uint16_t {
    ErrorFileNotFound = 2,
    ErrorPathNotFound = 3,
    ErrorInvalidDrive = 15,
    ErrorNoMoreFiles = 18,
};

// The mask rule: hidden, system, directory and volume label come back only
// when their bit is in the mask.
inline bool MaskAdmits(uint8_t attribute, uint8_t mask) {
    return (attribute & ~mask & (AttrHidden | AttrSystem | AttrVolume | AttrDirectory)) == 0;
}

inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// Names are short; eight bytes at a time beats the compiler's block move
// for them.
inline void StoreName(ShortString& text, const char* bytes, size_t count) {
    if (count > 255) count = 255;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) memcpy(text.chars + i, bytes + i, 8);
    for (; i < count; i++) text.chars[i] = bytes[i];
    text.length = (uint8_t)count;
}
