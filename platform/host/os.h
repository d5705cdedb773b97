// The operating system beneath the host services. The build links one
// implementation: platform/host/linux/ or platform/host/windows/. Host paths
// and names are UTF-8 bytes; paths are separated by '/'.
#pragma once
#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/file.h"

// Start-up, before anything else: Ctrl-C (and Ctrl-Break) end with 255.
void StartHost();
// The command line's tail after the program name, as DOS hands it on.
std::string CommandTail(int argc, char** argv);
// The arguments as the shell handed them over, quoted names whole, without
// the program name.
std::vector<std::string> ShellArguments(int argc, char** argv);
// The one argument of a command line of exactly one, else empty.
std::string SoleArgument(int argc, char** argv);
// The start of the program's image: runtime errors name places from it.
const char* ImageStart();

// An environment variable as UTF-8; false when it is not set.
bool HostVariable(const char* name, std::string& value);

// Standard output. interactive: a terminal or console, passed on at every
// step; shown: what it receives is shown with the code page 437 rule.
void StartOutput(bool& interactive, bool& shown);
bool WriteOutput(const char* bytes, unsigned count);
void WriteError(const char* bytes, unsigned count);
// Whether standard error is a terminal or a console.
bool ErrorIsTerminal();

bool HostLocalTime(int64_t seconds, struct tm& local);

// Files read at offsets (FAT images).
bool OpenHostFile(const std::string& path, intptr_t& file, uint64_t& size, std::string& why);
// Bytes read, fewer at the end of the file; -1 on failure.
int64_t ReadHostFile(intptr_t file, void* bytes, uint32_t count, uint64_t at);
void CloseHostFile(intptr_t file);

// What an open learnt of the file it opened: its size (sized false where
// the system did not tell it), and its identity as HostFileIdentity tells
// it (identified false where the system did not).
struct HostFacts {
    bool sized;
    uint64_t size;
    bool identified;
    uint32_t id[4];
};
// Files read from the start (the file service): a folder drive's file, a
// file named on the command line, standard input. A directory or a device
// that is no file opens as unreadable; so does anything but a plain file
// when plain is set (a drive's file, which may not be a link, a pipe or a
// device). The open tells the facts of the file by the way.
FileStatus OpenHostReading(const std::string& path, bool plain, intptr_t& file, HostFacts& facts);
// Reads until count bytes are in or the end comes, whatever a pipe hands
// over at a time.
FileStatus ReadHostReading(intptr_t file, void* bytes, uint32_t count, uint32_t& got);
// The size of an open file.
bool HostReadingSize(intptr_t file, uint64_t& size);
intptr_t HostStandardInput();
// Whether standard input is a terminal (a console on Windows).
bool HostInputIsConsole();

// The identity of an open host file, or of what a path names: the volume
// in id[0..1] and the file's number there in id[2..3] (Linux: device and
// inode; Windows: volume serial number and file index). False when the
// system does not tell it.
bool HostFileIdentity(intptr_t file, uint32_t id[4]);
bool HostPathIdentity(const std::string& path, uint32_t id[4]);

enum HostPathKind { HostMissing, HostPlainFile, HostFolder, HostOther };
HostPathKind KindOfPath(const std::string& path, std::string& why);
// A folder's absolute path, links resolved, without a closing '/' unless it
// is a root.
bool RealFolder(const std::string& path, std::string& real, std::string& why);

// A host path as the system's shell names it: on Windows with backslashes
// between its parts, in the \\?\ form where a plain path would not reach it.
std::string ShellPath(const std::string& path);
// The full path of the program's own file; "" when the system cannot tell.
std::string ProgramFile();

// The program's own name, as its lines on standard error begin.
std::string ProgramName();
// The command line, in the system's shell, that runs command with path
// mapped as drive C: by DOS_DRIVES.
std::string MappedDriveCommand(const std::string& path, const char* command);

// The drives served without DOS_DRIVES: letter and folder of each, "" ends
// the list; returns the current drive's letter.
char DefaultDrives(std::string roots[26]);
