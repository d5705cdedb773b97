// What the host services need of one another.
#pragma once
#include <string>
#include <vector>

#include "common/banner.h"

void StartConsole();
void FlushConsole();
// Takes the progress line (platform/console.h) off the screen, before a
// line of the host's own on standard error.
void EraseProgress();
// Passes on what is buffered; false when that write fails.
bool PassOnConsole();

// Writes bytes[0..count) to shown (at most 3 * count bytes) as a UTF-8
// terminal shows code page 437 text: bytes below 80h and whole valid UTF-8
// sequences unchanged, every other byte as its code page 437 character. With
// more set, a valid sequence that the end cuts off is left for the next call.
// Returns the bytes written; used becomes the bytes taken.
unsigned ShowCodePage437(const char* bytes, unsigned count, bool more, char* shown, unsigned& used);

// Reads DOS_DRIVES. Only a program that links the drive services mounts
// drives; the others get an empty stand-in, so they never look at the variable.
void StartDrives();

// Reads DOS_HEAP_BYTES and sets the heap up, once; a bad value ends the
// program with a line on standard error and status 2. The first heap call
// does it too, for a program that does not start it.
void StartHeap();

// What a command line of exactly --version or --help prints on Linux, where
// users expect both; every other command line is the program's own. Each
// program links its answers (twinseek_help.cpp, blinkup_help.cpp); a test
// program links the empty ones of no_help.cpp.
struct LinuxHelp {
    const BannerValues* Banner;  // --version: title and version; none: no answers
    const char* Usage;           // --help
    // What reads a folder or image mapped as drive C:, for the hint to an
    // argument that names one ("twinseek"); none: no hints.
    const char* MappedCommand;
};
extern const LinuxHelp ProgramHelp;

// One line on standard error for each argument that names a host folder or
// disk image, which the programs read only as a drive (hints.cpp).
void HintMappedDrives(const std::vector<std::string>& arguments);
