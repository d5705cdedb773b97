// A host's drives to its shell: a folder drive's file by its host path, an
// image drive by the image's path, which mtools takes.
#include <string.h>

#include <string>

#include "platform/host/drives.h"
#include "platform/host/fat/fat.h"
#include "platform/host/folder/folder.h"
#include "platform/host/os.h"
#include "platform/script_names.h"

static bool StoreName(HostName& name, const std::string& text) {
    name.length = 0;
    if (text.size() > HostNameMost) return false;
    memcpy(name.chars, text.data(), text.size());
    name.length = (uint16_t)text.size();
    return true;
}

DriveKind HostNameOf(const ShortString& path, HostName& name, HostName& inside) {
    name.length = 0;
    inside.length = 0;
    Drive drive;
    DosPath split;
    if (!DriveOfPath(path, drive, split)) return DriveNone;
    if (drive.kind == DriveOnImage) {
        const FatVolume& volume = *(const FatVolume*)drive.served;
        std::string image = ShellPath(drive.source);
        // mtools reads what follows an "@@" as the volume's offset, and
        // opens the image's path cut there: another file.
        if (image.find("@@") != std::string::npos) return DriveImage;
        if (volume.volumeOffset != 0) image += "@@" + std::to_string(volume.volumeOffset);
        // The path as the image holds it: below the folder that a drive of
        // IMAGE:\FOLDER stands for.
        std::string within = "::/";
        for (char c : split.dir + split.name)
            if (!(Separator(c) && within.back() == '/')) within += Separator(c) ? '/' : c;
        if (StoreName(inside, within)) StoreName(name, image);
        return DriveImage;
    }
    std::string host;
    uint8_t attribute;
    if (FolderFileOf(*(FolderDrive*)drive.served, split, host, attribute) == 0) StoreName(name, ShellPath(host));
    return DriveFolder;
}

uint32_t FileFirstCluster(const ShortString& path) {
    Drive drive;
    DosPath split;
    if (!DriveOfPath(path, drive, split) || drive.kind != DriveOnImage) return 0;
    uint16_t code;
    const FatListed* entry = FatEntryOf(*(FatVolume*)drive.served, split, code);
    return entry != nullptr ? entry->cluster : 0;
}

void ProgramHostName(HostName& name) { StoreName(name, ProgramFile()); }
