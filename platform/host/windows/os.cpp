// The host services on Windows: the system's wide-character calls, with every
// name and path turned to and from UTF-8 at this edge.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <stdlib.h>

#include "platform/host/os.h"
#include "platform/host/windows/paths.h"
#include "platform/host/windows/text.h"

static BOOL WINAPI OnInterrupt(DWORD) { ExitProcess(255); }

void StartHost() { SetConsoleCtrlHandler(OnInterrupt, TRUE); }

// The command line after the program name, which is either quoted up to the
// next quote or ends at the first blank; the tail keeps its own blanks.
std::string CommandTail(int, char**) {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        line++;
        while (*line != 0 && *line != L'"') line++;
        if (*line == L'"') line++;
    }
    while (*line != 0 && *line != L' ' && *line != L'\t') line++;
    if (*line == L' ' || *line == L'\t') line++;
    return Utf8Of(line);
}

std::string SoleArgument(int argc, char** argv) {
    std::string tail = CommandTail(argc, argv);
    size_t first = tail.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = tail.find_last_not_of(" \t");
    std::string word = tail.substr(first, last + 1 - first);
    return word.find_first_of(" \t") == std::string::npos ? word : "";
}

extern "C" IMAGE_DOS_HEADER __ImageBase;
const char* ImageStart() { return (const char*)&__ImageBase; }

bool HostVariable(const char* name, std::string& value) {
    std::wstring wide = WideOf(name);
    DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (n == 0) return false;
    std::wstring text(n, L'\0');
    n = GetEnvironmentVariableW(wide.c_str(), &text[0], n);
    text.resize(n);
    value = Utf8Of(text.c_str());
    return true;
}

static HANDLE Output;
static bool OutputIsConsole;

// A console shows characters whatever its code page: they reach it as
// UTF-16. A file or pipe gets the bytes.
void StartOutput(bool& interactive, bool& shown) {
    Output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    OutputIsConsole = GetConsoleMode(Output, &mode) != 0;
    interactive = shown = OutputIsConsole;
}

static bool WriteAll(HANDLE handle, const char* bytes, unsigned count) {
    unsigned done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes + done, count - done, &n, nullptr) || n == 0) return false;
        done += n;
    }
    return true;
}

// What reaches a console is whole UTF-8 sequences (ShowCodePage437).
bool WriteOutput(const char* bytes, unsigned count) {
    if (!OutputIsConsole) return WriteAll(Output, bytes, count);
    std::wstring wide = WideOf(std::string(bytes, count));
    size_t done = 0;
    while (done < wide.size()) {
        DWORD n = 0;
        if (!WriteConsoleW(Output, wide.data() + done, (DWORD)(wide.size() - done), &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

void WriteError(const char* bytes, unsigned count) { WriteAll(GetStdHandle(STD_ERROR_HANDLE), bytes, count); }

bool ErrorIsTerminal() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool HostLocalTime(int64_t seconds, struct tm& local) {
    __time64_t t = seconds;
    return _localtime64_s(&local, &t) == 0;
}

bool OpenHostFile(const std::string& path, intptr_t& file, uint64_t& size, std::string& why) {
    HANDLE h =
        CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = SystemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER length;
    if (!GetFileSizeEx(h, &length)) {
        why = SystemMessage(GetLastError());
        CloseHandle(h);
        return false;
    }
    file = (intptr_t)h;
    size = (uint64_t)length.QuadPart;
    return true;
}

int64_t ReadHostFile(intptr_t file, void* bytes, uint32_t count, uint64_t at) {
    OVERLAPPED place = {};
    place.Offset = (DWORD)at;
    place.OffsetHigh = (DWORD)(at >> 32);
    DWORD n = 0;
    if (!ReadFile((HANDLE)file, bytes, count, &n, &place)) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return n;
}

void CloseHostFile(intptr_t file) { CloseHandle((HANDLE)file); }

static FileStatus StatusOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: case ERROR_BAD_PATHNAME: case ERROR_FILENAME_EXCED_RANGE:
        return FileMissing;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FileNoHandle;
    }
    return FileUnreadable;
}

// A directory does not open without backup semantics: access denied, as on
// DOS. A drive's file must be a plain file on disk, not a device or a pipe.
// Like every path, the \\?\ form, which keeps a name's closing dots and
// blanks ("dot." does not open "dot") and takes no name for a device.
static FileStatus OpenPlain(const std::string& path, bool plain, intptr_t& file) {
    HANDLE h = CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return StatusOf(GetLastError());
    if (plain && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return FileUnreadable;
    }
    file = (intptr_t)h;
    return FileDone;
}

static void IdentityOf(const BY_HANDLE_FILE_INFORMATION& info, uint32_t id[4]) {
    id[0] = info.dwVolumeSerialNumber;
    id[1] = 0;
    id[2] = info.nFileIndexLow;
    id[3] = info.nFileIndexHigh;
}

// One call tells the size and the identity.
FileStatus OpenHostReading(const std::string& path, bool plain, intptr_t& file, HostFacts& facts) {
    FileStatus status = OpenPlain(path, plain, file);
    facts.sized = facts.identified = false;
    BY_HANDLE_FILE_INFORMATION info;
    if (status != FileDone || !GetFileInformationByHandle((HANDLE)file, &info)) return status;
    facts.sized = facts.identified = true;
    facts.size = (uint64_t)info.nFileSizeHigh << 32 | info.nFileSizeLow;
    IdentityOf(info, facts.id);
    return status;
}

// A pipe whose writer has gone has come to its end.
FileStatus ReadHostReading(intptr_t file, void* bytes, uint32_t count, uint32_t& got) {
    got = 0;
    while (got < count) {
        DWORD n = 0;
        if (!ReadFile((HANDLE)file, (char*)bytes + got, count - got, &n, nullptr)) {
            DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            return FileUnreadable;
        }
        if (n == 0) break;
        got += n;
    }
    return FileDone;
}

bool HostReadingSize(intptr_t file, uint64_t& size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx((HANDLE)file, &n)) return false;
    size = (uint64_t)n.QuadPart;
    return true;
}

intptr_t HostStandardInput() { return (intptr_t)GetStdHandle(STD_INPUT_HANDLE); }

bool HostFileIdentity(intptr_t file, uint32_t id[4]) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle((HANDLE)file, &info)) return false;
    IdentityOf(info, id);
    return true;
}

// A folder opens too, for its identity alone (backup semantics).
bool HostPathIdentity(const std::string& path, uint32_t id[4]) {
    HANDLE h = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = HostFileIdentity((intptr_t)h, id);
    CloseHandle(h);
    return known;
}

// A console has a mode; NUL, a file and a pipe have none.
bool HostInputIsConsole() {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

HostPathKind KindOfPath(const std::string& path, std::string& why) {
    DWORD a = GetFileAttributesW(SystemPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        why = SystemMessage(GetLastError());
        return HostMissing;
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) return HostFolder;
    return a & FILE_ATTRIBUTE_DEVICE ? HostOther : HostPlainFile;
}

// The full path with '/' between its parts: "Z:/tmp/x", or "Z:/" for a root.
bool RealFolder(const std::string& path, std::string& real, std::string& why) {
    return AbsolutePath(path, real, why);
}

// Every drive letter the system has; the current drive is that of the
// current directory (C: when that has no letter, as on a network share).
char DefaultDrives(std::string roots[26]) {
    DWORD present = GetLogicalDrives();
    for (int i = 0; i < 26; i++)
        if (present & (1u << i)) roots[i] = std::string(1, (char)('A' + i)) + ":/";
    std::string here, why;
    if (AbsolutePath(".", here, why) && here[1] == ':') return here[0];
    return 'C';
}

// The program file's name without its folder and its ".exe".
// cmd sets a variable in a command of its own: `set X=Y && twinseek` would
// give X a closing blank.
std::string MappedDriveCommand(const std::string& path, const char* command) {
    return "set DOS_DRIVES=C=" + path + ", then " + command;
}

std::string ProgramName() {
    std::wstring file(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, &file[0], (DWORD)file.size())) == file.size()) file.resize(file.size() * 2);
    file.resize(n);
    size_t slash = file.find_last_of(L"\\/");
    std::string name = Utf8Of(file.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str());
    size_t dot = name.size() > 4 ? name.size() - 4 : 0;
    if (dot > 0 && name[dot] == '.' && (name[dot + 1] | 0x20) == 'e' && (name[dot + 2] | 0x20) == 'x' &&
        (name[dot + 3] | 0x20) == 'e')
        name.resize(dot);
    return name;
}

std::vector<std::string> ShellArguments(int, char**) {
    std::vector<std::string> list;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return list;
    for (int i = 1; i < count; i++) list.push_back(Utf8Of(words[i]));
    LocalFree(words);
    return list;
}

// cmd.exe and its commands reach a path of MAX_PATH or more only in the
// \\?\ form.
std::string ShellPath(const std::string& path) {
    std::string absolute, why;
    if (!AbsolutePath(path, absolute, why)) absolute = path;
    for (char& c : absolute)
        if (c == '/') c = '\\';
    if (absolute.size() < MAX_PATH || absolute.compare(0, 4, "\\\\?\\") == 0) return absolute;
    if (absolute.compare(0, 2, "\\\\") == 0) return "\\\\?\\UNC" + absolute.substr(1);
    return "\\\\?\\" + absolute;
}

std::string ProgramFile() {
    std::wstring name(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &name[0], (DWORD)name.size());
    if (n == 0 || n >= name.size()) return "";
    name.resize(n);
    return ShellPath(Utf8Of(name.c_str()));
}
