// The lines of a removal script: the buffer they are built in, and what
// each shell's file gives (twincheck/script_batch.cpp for COMMAND.COM and
// cmd.exe, twincheck/script_posix.cpp for sh; the build links the one of
// its host).
#pragma once
#include <stdint.h>
#include "common/shortstring.h"
#include "platform/script_names.h"

// A file as the script names it: its drive's kind and the host's name, and
// on an image drive its path inside the image as mtools takes it.
struct ScriptFile {
    DriveKind kind;
    HostName host;
    HostName inside;
    uint32_t identity;  // FileIdentity
};

struct ScriptTotals {
    uint32_t copies, groups;
    uint32_t low, high;  // the copies' bytes
    bool images;         // a file of a FAT image is named
};

// The longest line any shell's file writes; a shell may read fewer.
const uint16_t ScriptLineMost = 3 * HostNameMost + 64;

// Building a line: what does not fit the buffer makes the line too long.
void Add(const char* bytes, uint16_t count);
void Add(const char* text);
void AddNumber(uint32_t high, uint32_t low);
// Ends the line: written, or only measured while a copy is tried.
void EndScriptLine();
// A whole line of text.
static inline void Line(const char* text) {
    Add(text);
    EndScriptLine();
}
// Comment text: control bytes shown as "?", so no name ends the comment
// early, and cut at the shell's longest line.
void AddCommentText(const char* bytes, uint16_t count);
void Comment(const char* text);
void CommentLine(const char* text);

// A name's room for the shell's file, empty at first.
HostName& ScriptScratch();

// Of the shell's file:
extern const uint16_t ShellLineMost;  // the longest line the shell reads, at most ScriptLineMost
extern const char ShellLineEnd[];
extern const char ShellComment[];     // what begins a comment line
extern const char ShellFirstLine[];
// The file of a DOS path as the script names it; false when it cannot.
bool ShellNameFile(const ShortString& path, ScriptFile& file);
// Why a copy that cannot be named is left out.
const char* ShellLeftOut(const ScriptFile& kept, const ScriptFile& copy);
void ShellHead(const ScriptTotals& totals);
// The lines that remove copy, number n of the script, after checking it
// against kept; attribute is the copy's when it was compared.
void ShellCopy(const ScriptFile& kept, const ScriptFile& copy, uint8_t attribute, uint32_t n);
void ShellTail();
