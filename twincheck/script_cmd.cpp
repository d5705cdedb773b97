// The removal script for cmd.exe: for each copy, the check by TWINCHECK /c,
// called by its full path (fc /b is not on every system that runs cmd.exe,
// and some that have it do not compare), then its removal, as labelled
// blocks:
//   compare; on a difference go to Kn; delete; go on at Nn unless the copy
//   is still there; Kn: tell and mark; Nn:
// Names are written in quotes with "%" doubled; with delayed expansion off
// nothing else in them is read. A long one comes in the \\?\ form, as the
// platform gives it. A name with a control byte cannot be named.
#include "twincheck/script_labels.h"

const uint16_t ShellLineMost = ScriptLineMost;
const char ShellLineEnd[] = "\r\n";
const char ShellComment[] = "REM ";
const char ShellFirstLine[] = "@ECHO OFF";

static void AddName(const HostName& name) {
    Add("\"");
    for (uint16_t i = 0; i < name.length; i++) {
        if (name.chars[i] == '%') Add("%");
        Add(name.chars + i, 1);
    }
    Add("\"");
}

static bool Nameable(const HostName& name) {
    for (uint16_t i = 0; i < name.length; i++) {
        uint8_t c = (uint8_t)name.chars[i];
        if (c < 0x20 || c == '"') return false;
    }
    return name.length != 0;
}

// No tool of cmd.exe's reaches into a FAT image.
bool ShellNameFile(const ShortString& path, ScriptFile& file) {
    file.kind = HostNameOf(path, file.host, file.inside);
    return file.kind == DriveFolder && Nameable(file.host);
}

const char* ShellLeftOut(const ScriptFile& kept, const ScriptFile& copy) {
    if (kept.kind == DriveImage || copy.kind == DriveImage) return "Left out, on a FAT image, out of cmd.exe's reach: ";
    return "Left out, a name that no line can hold: ";
}

void ShellHead(const ScriptTotals&) {
    CommentLine("it removes each copy only if TWINCHECK /c still finds the same bytes in it");
    CommentLine("as in the file kept. Run it by its name in cmd.exe, as DELCOPY for");
    CommentLine("DELCOPY.CMD. A copy that is not removed is told, and it ends with");
    CommentLine("ERRORLEVEL 1.");
    Line("SETLOCAL ENABLEEXTENSIONS DISABLEDELAYEDEXPANSION");
    // The names are written in UTF-8, as the program has them.
    Line("CHCP 65001 >NUL");
    Line("SET TWINFAIL=0");
}

void ShellCopy(const ScriptFile& kept, const ScriptFile& copy, uint8_t, uint32_t n) {
    HostName& program = ScriptScratch();
    if (program.length == 0) ProgramHostName(program);
    AddName(program);
    Add(" /c ");
    AddName(kept.host);
    Add(" ");
    AddName(copy.host);
    Add(" >NUL 2>NUL");
    EndScriptLine();
    GotoKeptOnDifference(n);
    // DEL takes read-only, hidden and system files with /F /A.
    Add("DEL /F /A ");
    AddName(copy.host);
    EndScriptLine();
    Add("IF NOT EXIST ");
    AddName(copy.host);
    Add(" GOTO ");
    EndCopyBlock(AddName, copy.host, n);
}

void ShellTail() { Line("EXIT /B %TWINFAIL%"); }
