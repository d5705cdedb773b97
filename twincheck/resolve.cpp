// Every name a path line can stand for is tried in one directory search per
// directory: the shortest reading, with a "*" after it when flags may end
// the line, takes in the longer ones too.
#include "twincheck/resolve.h"
#include "common/report_lines.h"
#include "platform/runtime.h"
#include "platform/search.h"

// A reading of the line: its path ends at End, and the flags it leaves.
struct Reading {
    uint16_t End;
    uint8_t Flags;
};

enum Rank : uint8_t {
    RankNone,     // nothing of the name
    RankName,     // the name, of another size
    RankSize,     // the name and the size, other flags
    RankExact,    // the name, the size and the flags
};

static Reading Readings[4];
static int ReadingCount;
static uint16_t NameStart;       // where the last part of the path begins
static const ReportLine* Line;
static uint32_t WantLow, WantHigh;
static bool CheckTaken;          // several names fit: pass over those taken
static uint16_t Matches;         // names found that fit a reading
static bool Refused;             // a directory on the way could not be listed
static Rank Best;
static ShortString BestPath;
static SearchRecord BestFound;

// A name of the report against one on the drive: the same bytes, but that
// "?" stands for itself or for any control byte.
static bool NameFits(const char* shown, uint16_t length, const ShortString& name) {
    if (name.length != length) return false;
    for (uint16_t i = 0; i < length; i++) {
        uint8_t c = (uint8_t)name.chars[i];
        if (shown[i] == '?' ? !(c == '?' || c < 0x20) : (char)c != shown[i]) return false;
    }
    return true;
}

static bool Taken(const ShortString& path) {
    ShortString earlier;
    for (uint16_t i = 0; i < RunFileCount(); i++) {
        LoadRunPath(i, earlier);
        if (Equal(earlier, path)) return true;
    }
    return false;
}

static bool HasQuestion(uint16_t from, uint16_t to) {
    for (uint16_t i = from; i < to; i++)
        if (Line->chars[i] == '?') return true;
    return false;
}

// dir followed by the text of the line from..to, then the tail; or, where a
// FAT drive's search would cut that pattern, dir and "*.*".
static void SearchPattern(const ShortString& dir, uint16_t from, uint16_t to, const char* tail, ShortString& pattern) {
    uint32_t length = dir.length + (to - from) + LiteralLength(tail);
    Store(pattern, dir);
    if (length > PatternMost(dir)) {
        Append(pattern, "*.*");
        return;
    }
    AppendBytes(pattern, Line->chars + from, to - from);
    Append(pattern, tail);
}

// The files of one directory that fit a reading of the line's last part.
static void SearchFiles(const ShortString& dir) {
    ShortString pattern;
    SearchPattern(dir, NameStart, Readings[ReadingCount - 1].End, ReadingCount > 1 ? "*" : "", pattern);
    // With one reading and no "?", one name of the directory fits at most.
    bool sole = ReadingCount == 1 && !HasQuestion(NameStart, Line->length);
    uint16_t before = Matches;
    SearchRecord found;
    uint16_t code = FindFirst(pattern, AttrHidden | AttrSystem, found);
    if (code == SearchRefused) Refused = true;
    for (; code == 0; code = FindNext(found)) {
        if ((found.attribute & (AttrDirectory | AttrVolume)) != 0) continue;
        if (dir.length + found.name.length > 255) continue;
        for (int k = 0; k < ReadingCount; k++) {
            const Reading& r = Readings[k];
            if (!NameFits(Line->chars + NameStart, (uint16_t)(r.End - NameStart), found.name)) continue;
            Matches++;
            Rank rank = RankName;
            if ((uint32_t)found.size == WantLow && found.sizeHigh == WantHigh)
                rank = (found.attribute & ReportFlagBits) == r.Flags ? RankExact : RankSize;
            if (rank <= Best) continue;
            ShortString path;
            Store(path, dir);
            Append(path, found.name);
            if (CheckTaken && Taken(path)) continue;
            Best = rank;
            Store(BestPath, path);
            BestFound = found;
        }
        if (sole && Matches > before) break;
    }
}

// The directories that the parts of the line from at to NameStart name,
// below dir. Parts without "?" are taken as they stand, all at once; a part
// with "?" may name several directories, each searched on in turn, so the
// procedure recurses only there.
static void SearchDirectories(const ShortString& dir, uint16_t at) {
    StackCheck((uint16_t)(sizeof(SearchRecord) + 3 * sizeof(ShortString) + 64));
    ShortString below;
    Store(below, dir);
    uint16_t end = at;
    for (;;) {
        if (at >= NameStart) {
            SearchFiles(below);
            return;
        }
        end = at;
        while (Line->chars[end] != '\\') end++;
        if (HasQuestion(at, end)) break;
        if (below.length + (end - at) + 1 > 255) return;
        AppendBytes(below, Line->chars + at, end - at);
        AppendChar(below, '\\');
        at = (uint16_t)(end + 1);
    }
    ShortString pattern;
    SearchPattern(below, at, end, "", pattern);
    ShortString next;
    SearchRecord found;
    uint16_t code = FindFirst(pattern, AttrDirectory, found);
    if (code == SearchRefused) Refused = true;
    for (; code == 0; code = FindNext(found)) {
        if ((found.attribute & AttrDirectory) == 0) continue;
        if (Equal(found.name, ".") || Equal(found.name, "..")) continue;
        if (!NameFits(Line->chars + at, (uint16_t)(end - at), found.name)) continue;
        if (below.length + found.name.length + 1 > 255) continue;
        Store(next, below);
        Append(next, found.name);
        AppendChar(next, '\\');
        SearchDirectories(next, (uint16_t)(end + 1));
    }
}

// The readings of the line: all of it a path, then with " s", " r", " h"
// taken off its end as far as they stand there in that order, each leaving
// a name of at least one character.
static void ReadFlags() {
    uint16_t slash = 0;
    for (uint16_t i = 0; i < Line->length; i++)
        if (Line->chars[i] == '\\') slash = i;
    NameStart = (uint16_t)(slash + 1);
    Readings[0] = Reading{Line->length, 0};
    ReadingCount = 1;
    for (int k = 2; k >= 0; k--) {
        const Reading& last = Readings[ReadingCount - 1];
        uint16_t end = last.End;
        const char* text = ReportFlags[k].Text;
        if (end < NameStart + 3 || Line->chars[end - 2] != text[0] || Line->chars[end - 1] != text[1]) continue;
        Readings[ReadingCount] = Reading{(uint16_t)(end - 2), (uint8_t)(last.Flags | ReportFlags[k].Bit)};
        ReadingCount++;
    }
}

static void Search() {
    Matches = 0;
    Refused = false;
    Best = RankNone;
    Clear(BestPath);
    ShortString root;
    Clear(root);
    AppendBytes(root, Line->chars, 3);
    SearchDirectories(root, 3);
}

// A line of one reading, without "?" or "*": it names one path.
static bool Plain() {
    for (uint16_t i = 0; i < Line->length; i++)
        if (Line->chars[i] == '?' || Line->chars[i] == '*') return false;
    return ReadingCount == 1;
}

void FindRunFile(const ReportLine& line, RunFile& file, ShortString& found) {
    Line = &line;
    WantLow = file.sizeLow;
    WantHigh = file.sizeHigh;
    ReadFlags();
    Clear(found);
    // A folder drive's path may pass 255 characters, more than a path to
    // open can hold.
    if (Readings[ReadingCount - 1].End > 255) {
        file.verdict = VerdictUnreadable;
        return;
    }
    // Looked up once, by the open that reads it.
    if (Plain()) {
        AppendBytes(found, line.chars, line.length);
        if (OpenFindsAsSearch(found)) {
            file.verdict = VerdictToOpen;
            return;
        }
        Clear(found);
    }
    CheckTaken = false;
    Search();
    // Several names fit: the line's earlier twins in the run took theirs, in
    // the drive's order, which is the order of the report.
    if (Matches > 1) {
        CheckTaken = true;
        Search();
    }
    Store(found, BestPath);
    if (Best >= RankSize) SearchFoundFile(found, BestFound);
    // Not found where a directory could not be listed: unknown, not gone.
    file.verdict = Best >= RankSize   ? VerdictToCompare
                   : Best == RankName ? VerdictChanged
                   : Refused          ? VerdictUnreadable
                                      : VerdictMissing;
}

uint8_t VerdictUnread(uint16_t index, bool opened) {
    ShortString path;
    LoadRunPath(index, path);
    // Where the open stood in for the search, the search tells a file gone,
    // or a directory now, from one refused.
    if (!opened && !OpenFindsAsSearch(path)) return VerdictUnreadable;
    RunFile file = LoadRunFile(index);
    SearchRecord found;
    if (FindFirst(path, AttrHidden | AttrSystem, found) != 0) return VerdictMissing;
    return (uint32_t)found.size == file.sizeLow && found.sizeHigh == file.sizeHigh ? VerdictUnreadable : VerdictChanged;
}

FileStatus OpenRunFile(uint16_t index, uint16_t& handle, uint8_t& verdict) {
    ShortString path;
    LoadRunPath(index, path);
    FileStatus status = FileOpen(path, handle);
    verdict = VerdictMissing;
    if (status == FileMissing || status == FileNoHandle) return status;
    bool opened = status == FileDone;
    if (opened) {
        RunFile file = LoadRunFile(index);
        uint32_t low, high;
        if (FileSize(handle, low, high) == FileDone && low == file.sizeLow && high == file.sizeHigh) return FileDone;
        FileClose(handle);
    }
    verdict = VerdictUnread(index, opened);
    return FileUnreadable;
}
