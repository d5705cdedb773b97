// The removal script for COMMAND.COM: for each copy, the check by
// TWINCHEC /c, then its removal, as labelled blocks:
//   compare; on a difference go to Kn; clear the attributes; delete; go on
//   at Nn unless the copy is still there; Kn: tell and mark; Nn:
// ATTRIB is DOS's own (C:\DOS\ATTRIB.EXE on MS-DOS 5 and later).
// Names are the DOS paths of the report, "%" doubled. COMMAND.COM takes no
// quotes: a name with a blank or a redirection in it cannot be named, nor
// can one with a control byte.
#include "twincheck/script_labels.h"
#include "platform/search.h"

// COMMAND.COM reads at most 127 characters of a line.
const uint16_t ShellLineMost = 127;
const char ShellLineEnd[] = "\r\n";
const char ShellComment[] = "REM ";
const char ShellFirstLine[] = "@ECHO OFF";

static void AddName(const HostName& name) {
    for (uint16_t i = 0; i < name.length; i++) {
        if (name.chars[i] == '%') Add("%");
        Add(name.chars + i, 1);
    }
}

// DOS's commands take a path of up to 79 characters (FreeDOS's DEL no
// more), as its searches do.
static const uint16_t CommandPathMost = 79;

static bool Nameable(const HostName& name) {
    if (name.length > CommandPathMost) return false;
    for (uint16_t i = 0; i < name.length; i++) {
        uint8_t c = (uint8_t)name.chars[i];
        if (c <= ' ' || c == '"' || c == '<' || c == '>' || c == '|') return false;
    }
    return name.length != 0;
}

bool ShellNameFile(const ShortString& path, ScriptFile& file) {
    file.kind = HostNameOf(path, file.host, file.inside);
    return file.kind == DriveDos && Nameable(file.host);
}

const char* ShellLeftOut(const ScriptFile&, const ScriptFile&) {
    return "Left out, too long a path or line for DOS: ";
}

void ShellHead(const ScriptTotals&) {
    CommentLine("it removes a copy only if TWINCHEC /c, in the PATH, finds it the same as the");
    CommentLine("file kept. Run it as DELCOPY for DELCOPY.BAT. A copy that fails the check");
    CommentLine("stays and is told, and the script ends with ERRORLEVEL 1.");
    Line("SET TWINFAIL=");
}

void ShellCopy(const ScriptFile& kept, const ScriptFile& copy, uint8_t attribute, uint32_t n) {
    Add("TWINCHEC /c ");
    AddName(kept.host);
    Add(" ");
    AddName(copy.host);
    Add(" >NUL");
    EndScriptLine();
    GotoKeptOnDifference(n);
    // DEL passes over a hidden or system file and cannot remove a
    // read-only one.
    if ((attribute & (AttrReadOnly | AttrHidden | AttrSystem)) != 0) {
        Add("ATTRIB -R -H -S ");
        AddName(copy.host);
        EndScriptLine();
    }
    Add("DEL ");
    AddName(copy.host);
    EndScriptLine();
    // IF EXIST sees no hidden or system file, which an ATTRIB that failed
    // leaves so; a file that is gone cannot be read, errorlevel 2.
    if ((attribute & (AttrHidden | AttrSystem)) != 0) {
        Add("TWINCHEC /c ");
        AddName(copy.host);
        Add(" ");
        AddName(copy.host);
        Add(" >NUL");
        EndScriptLine();
        Add("IF ERRORLEVEL 2 GOTO ");
    } else {
        Add("IF NOT EXIST ");
        AddName(copy.host);
        Add(" GOTO ");
    }
    EndCopyBlock(AddName, copy.host, n);
}

void ShellTail() {
    Line("IF \"%TWINFAIL%\"==\"\" GOTO END");
    Line("SET TWINFAIL=");
    Line("ECHO Some copies were not removed.");
    // A batch file has no exit status of its own: two files that differ,
    // the command interpreter and the empty NUL, set ERRORLEVEL 1.
    Line("TWINCHEC /c %COMSPEC% NUL >NUL");
    Line(":END");
}
