// The host services on Linux: POSIX calls.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/os.h"

static void OnInterrupt(int) { _exit(255); }

// Ctrl-C ends the program with 255 from the start of its own code: the
// handler goes in before any other start-up work, before even the C++
// runtime's, and a SIGINT that the launcher held back across the start
// (blocked) arrives once it is in. Before it, the kernel and the dynamic
// loader load the program and the C library, its only shared library
// (platform/host/CMakeLists.txt).
static void CatchInterrupt(int, char**, char**) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
}
__attribute__((section(".preinit_array"), used)) static void (*const CatchInterruptFirst)(int, char**, char**) =
    CatchInterrupt;

// A closed pipe and a write past the file-size limit (ulimit -f) fail the
// write, runtime error 101, instead of ending the program by their signals.
void StartHost() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

// The arguments joined by blanks: the tail splits into them again.
std::string CommandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; i++) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

std::string SoleArgument(int argc, char** argv) { return argc == 2 ? argv[1] : ""; }

extern "C" char __executable_start;
const char* ImageStart() { return &__executable_start; }

bool HostVariable(const char* name, std::string& value) {
    const char* text = getenv(name);
    if (text == nullptr) return false;
    value = text;
    return true;
}

// The character set as the C library picks it, LC_ALL first, then LC_CTYPE,
// then LANG; the name of a locale set says it after the dot ("C.UTF-8",
// "en_US.utf8", "de_DE.UTF-8@euro").
static bool LocaleIsUtf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* value = nullptr;
    for (const char* name : names) {
        value = getenv(name);
        if (value != nullptr && *value != 0) break;
    }
    const char* set = value != nullptr ? strchr(value, '.') : nullptr;
    if (set == nullptr) return false;
    char plain[5];  // "UTF-8" in either case, with or without the dash
    unsigned n = 0;
    for (set++; *set != 0 && *set != '@'; set++) {
        if (*set == '-') continue;
        if (n == sizeof plain - 1) return false;
        plain[n++] = (char)tolower((unsigned char)*set);
    }
    plain[n] = 0;
    return strcmp(plain, "utf8") == 0;
}

// A terminal whose locale is UTF-8 shows characters.
void StartOutput(bool& interactive, bool& shown) {
    interactive = isatty(1) != 0;
    shown = interactive && LocaleIsUtf8();
}

// A descriptor left non-blocking (as some launchers leave a pipe) that
// takes no more for now is waited on, not a failed write.
static bool WaitToWrite(int fd) {
    struct pollfd ready = {fd, POLLOUT, 0};
    int n;
    do n = poll(&ready, 1, -1);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

static bool WriteAll(int fd, const char* bytes, unsigned count) {
    unsigned done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitToWrite(fd)) continue;
        if (n <= 0) return false;
        done += (unsigned)n;
    }
    return true;
}

bool WriteOutput(const char* bytes, unsigned count) { return WriteAll(1, bytes, count); }

void WriteError(const char* bytes, unsigned count) { WriteAll(2, bytes, count); }

bool ErrorIsTerminal() { return isatty(2) != 0; }

bool HostLocalTime(int64_t seconds, struct tm& local) {
    time_t t = (time_t)seconds;
    return localtime_r(&t, &local) != nullptr;
}

bool OpenHostFile(const std::string& path, intptr_t& file, uint64_t& size, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        why = strerror(errno);
        close(fd);
        return false;
    }
    file = fd;
    size = (uint64_t)st.st_size;
    return true;
}

int64_t ReadHostFile(intptr_t file, void* bytes, uint32_t count, uint64_t at) {
    return pread((int)file, bytes, count, (off_t)at);
}

void CloseHostFile(intptr_t file) { close((int)file); }

// A path too long to name a file names none, as on DOS.
static FileStatus StatusOf(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) return FileMissing;
    if (error == EMFILE || error == ENFILE) return FileNoHandle;
    return FileUnreadable;
}

static void IdentityOf(const struct stat& st, uint32_t id[4]) {
    id[0] = (uint32_t)st.st_dev;
    id[1] = (uint32_t)((uint64_t)st.st_dev >> 32);
    id[2] = (uint32_t)st.st_ino;
    id[3] = (uint32_t)((uint64_t)st.st_ino >> 32);
}

// A drive's file opens without waiting (a fifo put in its place would
// otherwise wait for a writer) and without following a link. It stays so:
// a plain file's reads do not wait on that flag, and one that refuses to
// read for it has it cleared then (ReadHostReading). The stat that checks
// the file tells its size and identity too.
FileStatus OpenHostReading(const std::string& path, bool plain, intptr_t& file, HostFacts& facts) {
    facts.sized = facts.identified = false;
    int flags = O_RDONLY | O_CLOEXEC | (plain ? O_NONBLOCK | O_NOFOLLOW : 0);
    int fd;
    do fd = open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return StatusOf(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (plain && !S_ISREG(st.st_mode))) {
        close(fd);
        return FileUnreadable;
    }
    file = fd;
    facts.sized = facts.identified = true;
    facts.size = (uint64_t)st.st_size;
    IdentityOf(st, facts.id);
    return FileDone;
}

// A plain file opened without waiting that still refuses a read for want
// of waiting reads waiting from then on; a pipe's refusal stays a failure.
static bool WaitsFromNow(int fd) {
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || !(flags & O_NONBLOCK) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileStatus ReadHostReading(intptr_t file, void* bytes, uint32_t count, uint32_t& got) {
    got = 0;
    while (got < count) {
        ssize_t n = read((int)file, (char*)bytes + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitsFromNow((int)file)) continue;
        if (n < 0) return FileUnreadable;
        if (n == 0) break;
        got += (uint32_t)n;
    }
    return FileDone;
}

bool HostReadingSize(intptr_t file, uint64_t& size) {
    struct stat st;
    if (fstat((int)file, &st) != 0) return false;
    size = (uint64_t)st.st_size;
    return true;
}

intptr_t HostStandardInput() { return 0; }

bool HostFileIdentity(intptr_t file, uint32_t id[4]) {
    struct stat st;
    if (fstat((int)file, &st) != 0) return false;
    IdentityOf(st, id);
    return true;
}

bool HostPathIdentity(const std::string& path, uint32_t id[4]) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    IdentityOf(st, id);
    return true;
}

bool HostInputIsConsole() { return isatty(0) != 0; }

HostPathKind KindOfPath(const std::string& path, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = strerror(errno);
        return HostMissing;
    }
    return S_ISREG(st.st_mode) ? HostPlainFile : S_ISDIR(st.st_mode) ? HostFolder : HostOther;
}

bool RealFolder(const std::string& path, std::string& real, std::string& why) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        why = strerror(errno);
        return false;
    }
    real = resolved;
    free(resolved);
    return true;
}

// Drive C: is the working directory.
char DefaultDrives(std::string roots[26]) {
    roots['C' - 'A'] = ".";
    return 'C';
}

// The name the program was started by, without its folder, as Linux tools
// name themselves in their messages.
std::string ProgramName() { return program_invocation_short_name; }

std::vector<std::string> ShellArguments(int argc, char** argv) {
    std::vector<std::string> list;
    for (int i = 1; i < argc; i++) list.push_back(argv[i]);
    return list;
}

std::string ShellPath(const std::string& path) { return path; }

std::string ProgramFile() {
    char* resolved = realpath("/proc/self/exe", nullptr);
    if (resolved == nullptr) return "";
    std::string file = resolved;
    free(resolved);
    return file;
}

// DOS_DRIVES=C=PATH COMMAND, quoted for the shell when PATH holds more than
// the characters that need no quotes; exported for a pipeline, whose every
// program reads the drives.
std::string MappedDriveCommand(const std::string& path, const char* command) {
    std::string setting = "DOS_DRIVES=C=" + path;
    bool plain = true;
    for (char c : path)
        plain = plain && (isalnum((unsigned char)c) || strchr("/._-+,:@%", c) != nullptr);
    if (!plain) {
        std::string quoted = "'";
        for (char c : setting) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        setting = quoted + "'";
    }
    if (strchr(command, '|') != nullptr) return "export " + setting + "; " + command;
    return setting + " " + command;
}
