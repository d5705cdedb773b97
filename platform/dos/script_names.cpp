// On DOS every drive is DOS's own, and the script is COMMAND.COM's.
#include "platform/arguments.h"
#include "platform/script_names.h"

// Answers the script's questions about names and arguments by copying text unchanged between
// ShortString and HostName, with no translation between DOS and host paths.
static void StoreName(HostName& name, const char* chars, uint16_t length) {
    name.length = length;
    for (uint16_t i = 0; i < length; i++) name.chars[i] = chars[i];
}

DriveKind HostNameOf(const ShortString& path, HostName& name, HostName& inside) {
    StoreName(name, path.chars, path.length);
    inside.length = 0;
    return DriveDos;
}

uint32_t FileFirstCluster(const ShortString&) { return 0; }

// The 8 counts the letters without the literal's closing zero and must change with them.
void ProgramHostName(HostName& name) { StoreName(name, "TWINCHEC", 8); }

uint16_t HostArgumentCount() { return ArgumentCount(); }

bool HostArgument(uint16_t n, HostName& name) {
    ShortString text;
    ArgumentText(n, text);
    StoreName(name, text.chars, text.length);
    // The name is filled before the range check, so use it only on true; 0 gives false.
    return n >= 1 && n <= ArgumentCount();
}

FileStatus FileOpenHost(const HostName& name, uint16_t& handle, FileIdentity& identity) {
    // Longer names end here, before the copy, leaving handle and identity untouched.
    if (name.length > 255) return FileMissing;
    ShortString text;
    Clear(text);
    AppendBytes(text, name.chars, name.length);
    return FileOpenIdentified(text, handle, identity);
}
