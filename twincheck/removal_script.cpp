// The script is written only after the last run, so that its head can say
// how many copies it removes and how many bytes they take. Until then each
// run leaves a note of every file the script names, over the run's own
// entries in the run store; so the notes take no memory that the runs
// themselves do not give back.
//
// Each shell gets the check its host surely has: COMMAND.COM calls
// TWINCHECK /c, sh calls cmp -s (and mtype for a file of a FAT image),
// cmd.exe calls TWINCHECK /c by its full path (fc /b is not on every system
// that runs cmd.exe, and some that have it do not compare).
#include "twincheck/removal_script.h"
#include "common/bytes.h"
#include "common/console.h"
#include "platform/attributes.h"
#include "platform/console.h"
#include "twincheck/checker.h"
#include "twincheck/compare.h"
#include "twincheck/report_reader.h"
#include "twincheck/run_store.h"
#include "twincheck/script_lines.h"
#include "twincheck/verdicts.h"

// A note: what the script does with one file.
enum {
    NoteKind = 0,       // NoteKept, NoteCopy or NoteLeft, with NoteFirst on a run's first note
    NoteGroup = 1,      // 2 bytes
    NoteVerdict = 3,
    NoteAttribute = 4,  // the file's attributes when it was compared
    NoteSizeLow = 5,
    NoteSizeHigh = 9,
    NotePathLength = 13,
    NotePath = 14,      // the DOS path found on the drive; of a file named, its line
};
enum : uint8_t { NoteKept = 1, NoteCopy = 2, NoteLeft = 3, NoteFirst = 0x80 };

struct Note {
    uint8_t kind;
    uint16_t group;
    uint8_t verdict;
    uint8_t attribute;
    uint32_t sizeLow, sizeHigh;
    ShortString path;
};

// The one place that decides what a script may remove: a file whose every
// byte was found the same as another's of its group. Whatever else the
// report or the drive shows of a file keeps it out of every removal line.
static bool Removable(const RunFile& file) { return file.verdict == VerdictAlike && file.group != 0; }

// Files that are not removed for a reason the user should see, named in a
// comment of the script: all but those that merely differ from the rest.
static bool Named(const RunFile& file) { return !Removable(file) && file.verdict != VerdictDiffers; }

// Groups are numbered in the order of their first files, so a file whose
// group is above every group seen so far in the run is its group's first:
// the one kept.
void NoteRunRemovals() {
    uint16_t highest = 0;
    bool first = true;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        RunFile file = LoadRunFile(i);
        if (!Removable(file) && !Named(file)) continue;
        uint8_t note[NotePath + 255];
        ShortString path;
        LoadRunPath(i, path);
        if (!Removable(file)) {
            // A file named for its verdict by the report's line: a missing
            // one has no path on the drive.
            ReportLine line;
            LoadRunLine(i, line);
            Clear(path);
            AppendBytes(path, line.chars, line.length < 255 ? line.length : 255);
        }
        uint8_t kind = NoteLeft;
        if (Removable(file)) {
            kind = file.group > highest ? NoteKept : NoteCopy;
            if (file.group > highest) highest = file.group;
        }
        uint8_t attribute = 0;
        if (FileAttributes(path, attribute) != 0) attribute = 0;
        note[NoteKind] = (uint8_t)(kind | (first ? NoteFirst : 0));
        Store16(note + NoteGroup, Removable(file) ? file.group : 0);
        note[NoteVerdict] = file.verdict;
        note[NoteAttribute] = attribute;
        Store32(note + NoteSizeLow, file.sizeLow);
        Store32(note + NoteSizeHigh, file.sizeHigh);
        note[NotePathLength] = path.length;
        for (int k = 0; k < path.length; k++) note[NotePath + k] = (uint8_t)path.chars[k];
        NoteOverEntry(i, note, (uint16_t)(NotePath + path.length));
        first = false;
    }
}

static uint32_t RunsUnchecked;

void PassOverRunUnchecked() {
    ReportLine line;
    uint32_t low, high;
    while (ReadReportPart(line, low, high) == PartFile) {
    }
    RunsUnchecked++;
}

static uint32_t LoadNote(uint32_t at, Note& note) {
    uint8_t head[NotePath];
    ReadNote(at, head, NotePath);
    note.kind = head[NoteKind];
    note.group = Load16(head + NoteGroup);
    note.verdict = head[NoteVerdict];
    note.attribute = head[NoteAttribute];
    note.sizeLow = Load32(head + NoteSizeLow);
    note.sizeHigh = Load32(head + NoteSizeHigh);
    note.path.length = head[NotePathLength];
    ReadNote(at + NotePath, note.path.chars, note.path.length);
    return at + NotePath + note.path.length;
}

static uint8_t Kind(const Note& note) { return (uint8_t)(note.kind & ~NoteFirst); }

// ------------------------------------------------------------ script lines

// In the comparison's pool, free once the last run is compared.
struct ScriptMemory {
    char line[ScriptLineMost];
    ScriptFile kept, copy;
    HostName scratch;
};
static_assert(sizeof(ScriptMemory) <= PoolBytes, "the script is written in the comparison's pool");

static ScriptMemory* Memory;
static uint16_t LineLength;
static bool LineFull;     // something did not fit in the buffer
static bool Trying;       // lines are measured, not written
static bool TooLong;      // a line measured passed the shell's longest

HostName& ScriptScratch() { return Memory->scratch; }

void Add(const char* bytes, uint16_t count) {
    if (LineLength + count > ShellLineMost) {
        LineFull = true;
        return;
    }
    for (uint16_t i = 0; i < count; i++) Memory->line[LineLength + i] = bytes[i];
    LineLength = (uint16_t)(LineLength + count);
}

void Add(const char* text) { Add(text, (uint16_t)LiteralLength(text)); }

void AddNumber(uint32_t high, uint32_t low) {
    char digits[SizeDigitsMost];
    Add(digits, (uint16_t)SizeDigits(high, low, digits));
}

void EndScriptLine() {
    if (LineFull) TooLong = true;
    if (!Trying) {
        ConsoleWrite(Memory->line, LineLength);
        ConsoleWrite(ShellLineEnd, (uint16_t)LiteralLength(ShellLineEnd));
        ConsoleStepDone();
    }
    LineLength = 0;
    LineFull = false;
}

void AddCommentText(const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count && LineLength < ShellLineMost; i++) {
        char c = (uint8_t)bytes[i] < 0x20 || bytes[i] == 0x7F ? '?' : bytes[i];
        Add(&c, 1);
    }
}

void Comment(const char* text) {
    Add(ShellComment);
    AddCommentText(text, (uint16_t)LiteralLength(text));
}

void CommentLine(const char* text) {
    Comment(text);
    EndScriptLine();
}

static uint32_t Block;  // the copies written so far, which number their labels

static void AddPath(const ShortString& path) { AddCommentText(path.chars, path.length); }

// Whether the copy's lines can be written: both files named, every line
// within what the shell reads. Measured by writing them unseen.
static bool SameName(const HostName& a, const HostName& b) {
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; i++)
        if (a.chars[i] != b.chars[i]) return false;
    return true;
}

// Two drive letters of one folder or image name one file twice: the host
// names it once, and a check of it against itself would pass. So do two
// entries of an image that lead to the same clusters; removing the one
// would free the other's.
static bool OneFile() {
    const ScriptFile& kept = Memory->kept;
    const ScriptFile& copy = Memory->copy;
    if (kept.kind != copy.kind || !SameName(kept.host, copy.host)) return false;
    return SameName(kept.inside, copy.inside) || (kept.identity != 0 && kept.identity == copy.identity);
}

static bool CopyFits(const Note& kept, const Note& copy) {
    if (!ShellNameFile(kept.path, Memory->kept) || !ShellNameFile(copy.path, Memory->copy)) return false;
    Memory->kept.identity = FileFirstCluster(kept.path);
    Memory->copy.identity = FileFirstCluster(copy.path);
    if (OneFile()) return false;
    Trying = true;
    TooLong = false;
    ShellCopy(Memory->kept, Memory->copy, copy.attribute, 0xFFFFFFFF);
    Trying = false;
    return !TooLong;
}

// ------------------------------------------------------------ the script

// Each group of the run that starts at from: the kept file, then its
// copies; then the files named for their verdicts. Returns where the next
// run starts. With totals, counts and writes nothing.
static uint32_t RunLines(uint32_t from, ScriptTotals* totals) {
    uint32_t end = from;
    Note note;
    do end = LoadNote(end, note);
    while (end < NoteBytes() && (LoadNote(end, note), (note.kind & NoteFirst) == 0));
    Note kept, copy;
    for (uint32_t at = from; at < end;) {
        at = LoadNote(at, kept);
        if (Kind(kept) != NoteKept) continue;
        if (totals == nullptr) {
            Comment("Keep ");
            AddPath(kept.path);
            EndScriptLine();
        } else {
            totals->groups++;
        }
        for (uint32_t c = at; c < end;) {
            c = LoadNote(c, copy);
            if (Kind(copy) != NoteCopy || copy.group != kept.group) continue;
            bool fits = CopyFits(kept, copy);
            if (totals != nullptr) {
                if (!fits) continue;
                totals->copies++;
                uint32_t low = totals->low + copy.sizeLow;
                totals->high += copy.sizeHigh + (low < totals->low ? 1 : 0);
                totals->low = low;
                if (Memory->kept.kind == DriveImage || Memory->copy.kind == DriveImage) totals->images = true;
                continue;
            }
            if (!fits) {
                Comment(OneFile() ? "Left out, the file kept under another name, or its clusters: "
                                  : ShellLeftOut(Memory->kept, Memory->copy));
                AddPath(copy.path);
                EndScriptLine();
                continue;
            }
            Block++;
            ShellCopy(Memory->kept, Memory->copy, copy.attribute, Block);
        }
    }
    if (totals != nullptr) return end;
    for (uint32_t at = from; at < end;) {
        at = LoadNote(at, note);
        if (Kind(note) != NoteLeft) continue;
        RunFile file = RunFile{note.verdict, 0, note.sizeLow, note.sizeHigh};
        ShortString words;
        Store(words, "Not removed, ");
        VerdictWords(file, words);
        Append(words, ": ");
        Add(ShellComment);
        AddCommentText(words.chars, words.length);
        AddPath(note.path);
        EndScriptLine();
    }
    return end;
}

static void AddReportName() {
    if (ReportName.length == 0)
        AddCommentText("standard input", 14);
    else
        AddCommentText(ReportName.chars, ReportName.length);
}

static void HeadLines(const ScriptTotals& totals) {
    Add(ShellFirstLine);
    EndScriptLine();
    Comment("A removal script of TWINCHECK, from the report ");
    AddReportName();
    EndScriptLine();
    Comment("It removes ");
    AddNumber(0, totals.copies);
    Add(totals.copies == 1 ? " copy, " : " copies, ");
    AddNumber(totals.high, totals.low);
    Add(" bytes, and keeps the first file of each of ");
    AddNumber(0, totals.groups);
    Add(totals.groups == 1 ? " group" : " groups");
    EndScriptLine();
    CommentLine("of files with the same bytes. It changes nothing until it is run; then");
    ShellHead(totals);
    if (RunsUnchecked != 0) {
        Comment("");
        AddNumber(0, RunsUnchecked);
        Add(RunsUnchecked == 1 ? " run was too large for the memory free: none of its files is removed."
                               : " runs were too large for the memory free: none of their files is removed.");
        EndScriptLine();
    }
}

void WriteRemovalScript() {
    Memory = (ScriptMemory*)SparePool();
    Memory->scratch.length = 0;
    ScriptTotals totals = {0, 0, 0, 0, false};
    for (uint32_t at = 0; at < NoteBytes();) at = RunLines(at, &totals);
    HeadLines(totals);
    Block = 0;
    for (uint32_t at = 0; at < NoteBytes();) at = RunLines(at, nullptr);
    ShellTail();
}
