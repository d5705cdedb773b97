// Paths as Windows' file system takes them. A plain Win32 path loses a
// name's closing spaces and dots, turns CON, aux or NUL.txt into a device
// and stops at 260 characters; the \\?\ form keeps every name as written.
#pragma once
#include <string>

// The absolute form of a path with '/' between its parts: "X:/a/b", "X:/"
// for a root, "//server/share/a" on a share. Relative paths, "X:rel" and
// "\rel" are resolved against the current directories; "." and ".." are
// taken out; every other name stays as written. A path given in the \\?\
// form is taken as it is. False and the reason when it cannot be resolved.
bool AbsolutePath(const std::string& path, std::string& absolute, std::string& why);
// The \\?\ form of a path, \\?\UNC\ for a share: what every call that takes
// a path is given. A root ends in '\'; "" when the path cannot be resolved.
std::wstring SystemPath(const std::string& path);
