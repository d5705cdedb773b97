// A newcomer's first try on a host is `twinseek ~/photos`: a folder or a
// disk image named where the programs take a drive. They read either only
// as a drive of DOS_DRIVES, so each such argument gets one line on standard
// error that says how to map it; standard output stays the program's own.
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/os.h"

// A drive as DOS names it, "C:" or "C:\", is what the program expects there.
static bool DriveName(const std::string& word) {
    char c = word.empty() ? 0 : (char)(word[0] | 0x20);
    if (c < 'a' || c > 'z' || word.size() < 2 || word[1] != ':') return false;
    return word.size() == 2 || (word.size() == 3 && (word[2] == '\\' || word[2] == '/'));
}

// A plain file whose first sector ends in 55h AAh: a FAT boot sector or a
// partition table, the two kinds of image DOS_DRIVES mounts.
static bool DiskImage(const std::string& path) {
    intptr_t file;
    uint64_t size;
    std::string why;
    if (!OpenHostFile(path, file, size, why)) return false;
    unsigned char mark[2] = {0, 0};
    bool image = size >= 512 && ReadHostFile(file, mark, 2, 510) == 2 && mark[0] == 0x55 && mark[1] == 0xAA;
    CloseHostFile(file);
    return image;
}

void HintMappedDrives(const std::vector<std::string>& arguments) {
    if (ProgramHelp.MappedCommand == nullptr) return;
    // TWINCHECK /c compares two files, whatever they hold.
    for (const std::string& word : arguments)
        if (word == "/c" || word == "/C") return;
    for (const std::string& word : arguments) {
        // A switch of the programs (/s, /h) is no path a user meant.
        if (DriveName(word) || (word.size() <= 2 && word[0] == '/')) continue;
        std::string why;
        HostPathKind kind = KindOfPath(word, why);
        const char* what = kind == HostFolder                         ? "a folder"
                           : kind == HostPlainFile && DiskImage(word) ? "a disk image"
                                                                      : nullptr;
        if (what == nullptr) continue;
        std::string line = ProgramName() + ": " + word + " is " + what + ", not a drive; map it as one: " +
                           MappedDriveCommand(word, ProgramHelp.MappedCommand) + "\n";
        WriteError(line.data(), (unsigned)line.size());
    }
}
