#include <windows.h>

#include <vector>

#include "platform/host/windows/paths.h"
#include "platform/host/windows/text.h"

static char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

static bool HasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' && Upper(p[0]) >= 'A' && Upper(p[0]) <= 'Z';
}

// The length of an absolute path's root, "X:/" or "//server/share"; 0 when
// the path has none.
static size_t RootLength(const std::string& p) {
    if (HasDrive(p) && p.size() >= 3 && p[2] == '/') return 3;
    if (p.size() < 3 || p[0] != '/' || p[1] != '/' || p[2] == '/') return 0;
    size_t server = p.find('/', 2);
    if (server == std::string::npos || server + 1 >= p.size() || p[server + 1] == '/') return 0;
    size_t share = p.find('/', server + 1);
    // The root of a share stops before the next '/': 14 for "//server/share/a". That of a drive
    // includes its '/'.
    return share == std::string::npos ? p.size() : share;
}

// The names after a root, "." dropped and ".." going up, unless literal.
static void AddParts(const std::string& text, bool literal, std::vector<std::string>& parts) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || (!literal && part == ".")) continue;
        if (!literal && part == "..") {
            // At the root ".." has nothing to remove and is dropped, so a path cannot climb out of
            // its drive or share.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
}

// Where a path without a root of its own starts: the current directory, the
// current directory on its drive ("X:rel"), or the current drive's root
// ("\rel"), as the system keeps them.
static bool StartOf(const std::string& p, std::string& start, std::string& why) {
    std::wstring from = HasDrive(p) ? WideOf(p.substr(0, 2)) : !p.empty() && p[0] == '/' ? L"\\" : L".";
    // With no buffer the call returns the length needed, closing null included; the second call
    // returns the length without it.
    DWORD n = GetFullPathNameW(from.c_str(), 0, nullptr, nullptr);
    std::wstring full(n + 1, L'\0');
    n = n == 0 ? 0 : GetFullPathNameW(from.c_str(), (DWORD)full.size(), &full[0], nullptr);
    if (n == 0) {
        why = SystemMessage(GetLastError());
        return false;
    }
    full.resize(n);
    start = Utf8Of(full.c_str());
    for (char& c : start)
        if (c == '\\') c = '/';
    return true;
}

bool AbsolutePath(const std::string& path, std::string& absolute, std::string& why) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    bool literal = p.compare(0, 4, "//?/") == 0;
    if (literal) {
        p.erase(0, 4);
        // "//?/UNC/server/share" becomes "//server/share", which RootLength knows.
        if (p.size() >= 4 && Upper(p[0]) == 'U' && Upper(p[1]) == 'N' && Upper(p[2]) == 'C' && p[3] == '/')
            p.replace(0, 4, "//");
    }
    std::string base = p, tail;
    if (RootLength(p) == 0) {
        // "\\server" without a share, or a \\?\ path of no drive.
        bool rootless = literal || p.compare(0, 2, "//") == 0;
        if (rootless || !StartOf(p, base, why)) {
            if (rootless) why = "not a path on a drive or a share";
            return false;
        }
        if (base.compare(0, 4, "//?/") == 0) {
            if (!AbsolutePath(base, base, why)) return false;
        } else if (RootLength(base) == 0) {
            why = "not a path on a drive or a share";
            return false;
        }
        tail = HasDrive(p) ? p.substr(2) : p;
    }
    size_t root = RootLength(base);
    std::vector<std::string> parts;
    AddParts(base.substr(root), literal, parts);
    // Both go into one list, so ".." in the tail can remove names of the base: "C:../x" in C:/a/b
    // gives C:/a/x.
    AddParts(tail, literal, parts);
    absolute = base.substr(0, root);
    absolute[0] = Upper(absolute[0]);
    for (const std::string& part : parts) {
        if (absolute.back() != '/') absolute += '/';
        absolute += part;
    }
    return true;
}

std::wstring SystemPath(const std::string& path) {
    std::string absolute, why;
    if (!AbsolutePath(path, absolute, why)) return L"";
    std::wstring wide = WideOf(absolute);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Of a share's two leading backslashes one is dropped, as UNC needs a single one after it:
    // \\?\UNC\server\share.
    wide = wide[0] == L'\\' ? L"\\\\?\\UNC" + wide.substr(1) : L"\\\\?\\" + wide;
    if (wide.back() != L'\\' && RootLength(absolute) == absolute.size()) wide += L'\\';
    return wide;
}
