// The removal script for sh: host paths in single quotes, within which
// every byte but the quote stands for itself (blanks, "$", newlines, bytes
// that are not UTF-8); "--" before them, and every one is absolute. A file
// of a FAT image is read with mtype and removed with mdel, after mattrib
// has cleared what would stop mdel.
#include "twincheck/script_lines.h"

const uint16_t ShellLineMost = ScriptLineMost;
const char ShellLineEnd[] = "\n";
const char ShellComment[] = "# ";
const char ShellFirstLine[] = "#!/bin/sh";

static void AddName(const HostName& name) {
    Add("'");
    for (uint16_t i = 0; i < name.length; i++) {
        if (name.chars[i] == '\'')
            Add("'\\''");
        else
            Add(name.chars + i, 1);
    }
    Add("'");
}

// mtools reads a name's bytes above 7Fh by a code page of its own setting,
// and "*", "?" and "[" as a pattern (::/[A].TXT is A.TXT to mdel): such a
// file of an image is not named.
bool ShellNameFile(const ShortString& path, ScriptFile& file) {
    file.kind = HostNameOf(path, file.host, file.inside);
    if (file.kind == DriveNone || file.host.length == 0) return false;
    for (uint16_t i = 0; i < file.inside.length; i++) {
        uint8_t c = (uint8_t)file.inside.chars[i];
        if (c >= 0x80 || c == '*' || c == '?' || c == '[' || c == ']') return false;
    }
    return true;
}

const char* ShellLeftOut(const ScriptFile& kept, const ScriptFile& copy) {
    if (kept.kind == DriveImage || copy.kind == DriveImage)
        return "Left out, a name that mtools may read otherwise: ";
    return "Left out, a name that cannot be written in a line: ";
}

// The image (empty for a host file) and the name: two arguments.
static void AddFile(const ScriptFile& file) {
    if (file.kind == DriveImage) {
        AddName(file.host);
        Add(" ");
        AddName(file.inside);
    } else {
        Add("'' ");
        AddName(file.host);
    }
}

void ShellHead(const ScriptTotals& totals) {
    CommentLine("it removes each copy only if cmp -s still finds the same bytes in it as in");
    CommentLine("the file kept (read with mtype on a FAT image: mtools).");
    CommentLine("Run it with: sh FILE. A copy that is not removed is told on standard error,");
    CommentLine("and the script ends with status 1.");
    Line("failed=0");
    if (totals.images) {
        // Images that emulators and tests make often have a geometry that
        // mtools would refuse; their volumes are read all the same.
        Line("MTOOLS_SKIP_CHECK=1; export MTOOLS_SKIP_CHECK");
        Line("work=$(mktemp -d) || exit 2");
        Line("trap 'rm -rf \"$work\"' 0");
    }
    CommentLine("bytes IMAGE NAME: a file's bytes; IMAGE is empty for a host file.");
    Line("bytes() { if [ -z \"$1\" ]; then cat -- \"$2\"; else mtype -i \"$1\" \"$2\"; fi; }");
    CommentLine("same KEPT COPY, each IMAGE NAME: whether both hold the same bytes and are");
    CommentLine("two files.");
    Line("same() {");
    Line("    if [ -z \"$1\" ] && [ -z \"$3\" ]; then ! [ \"$2\" -ef \"$4\" ] && cmp -s -- \"$2\" \"$4\"; return; fi");
    Line("    bytes \"$1\" \"$2\" >\"$work/kept\" && bytes \"$3\" \"$4\" >\"$work/copy\" &&");
    Line("        cmp -s -- \"$work/kept\" \"$work/copy\"");
    Line("}");
    CommentLine("remove KEPT COPY: the copy removed if it still holds the kept file's bytes.");
    Line("remove() {");
    Line("    if same \"$@\"; then");
    Line("        if [ -z \"$3\" ]; then rm -f -- \"$4\" && return");
    Line("        else mattrib -i \"$3\" -r -h -s \"$4\" && mdel -i \"$3\" \"$4\" && return; fi");
    Line("    fi");
    Line("    printf 'Not removed: %s\\n' \"$4\" >&2");
    Line("    failed=1");
    Line("}");
}

void ShellCopy(const ScriptFile& kept, const ScriptFile& copy, uint8_t, uint32_t) {
    Add("remove ");
    AddFile(kept);
    Add(" ");
    AddFile(copy);
    EndScriptLine();
}

void ShellTail() { Line("exit $failed"); }
