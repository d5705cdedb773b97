// The report is read once, front to back, so that standard input serves as
// well as a file; each run is handed on as soon as its empty line is read.
#include "twincheck/report_reader.h"
#include "banner_settings.h"
#include "common/banner.h"
#include "common/console.h"
#include "common/report_lines.h"
#include "platform/file.h"
#include "platform/runtime.h"
#include "twincheck/checker.h"

static const uint16_t InputBytes = 512;

static uint16_t Handle;
static char Input[InputBytes];
static uint16_t InputAt, InputCount;
static bool InputEnded;
static bool ReportEnded;          // a Ctrl-Z ended it
static const int ReportEndOfFile = 0x1A;
static int32_t LineNumber;        // of the last line read
static uint32_t BytesRead;        // of the report, up to the last byte taken
static uint32_t MarkBytes;        // where the run being read begins
static int32_t MarkLine;
static bool LineUnended;          // the last line read had no CR LF: the end came first
static ReportLine Line;
static bool InRun;
static int32_t SummaryRuns;       // the count the summary line gives
static bool SummaryNone;          // the summary says no multiples were found

static void PutReportName() {
    if (ReportName.length == 0)
        Put("standard input");
    else
        Put(ReportName);
}

[[noreturn]] static void Stop() {
    EndLine();
    Beep();
    Halt(StatusNoReport);
}

[[noreturn]] static void NotAReport() {
    Put("Line ");
    PutNumber(LineNumber);
    Put(" is not a line of a TWINSEEK report");
    Stop();
}

[[noreturn]] static void CutShort() {
    Put("The report ends early, after line ");
    PutNumber(LineUnended ? LineNumber - 1 : LineNumber);
    Stop();
}

[[noreturn]] static void Unreadable() {
    Put("Report ");
    PutReportName();
    Put(" cannot be read");
    Stop();
}

void OpenReport(const ShortString& name) {
    if (name.length == 0) {
        // Else the program would wait on the keyboard, and DOS gives no way
        // to end that wait but a reboot.
        if (StandardInputIsConsole()) {
            Put("Give a report: TWINCHECK C.LOG, or TWINSEEK C: | TWINCHECK where a pipe works");
            Stop();
        }
        Handle = FileStandardInput();
        return;
    }
    FileStatus status = FileOpenNamed(name, Handle);
    if (status == FileDone) return;
    if (status != FileMissing) Unreadable();
    Put("Report ");
    Put(name);
    Put(" not found");
    Stop();
}

// The next byte, or -1 at the end of the report.
static int NextByte() {
    if (InputAt == InputCount) {
        if (InputEnded) return -1;
        uint32_t got = 0;
        if (FileRead(Handle, Input, InputBytes, got) != FileDone) Unreadable();
        InputAt = 0;
        InputCount = (uint16_t)got;
        if (got == 0) {
            InputEnded = true;
            return -1;
        }
    }
    BytesRead++;
    return (uint8_t)Input[InputAt++];
}

void ReportChanged() {
    Put("Report ");
    PutReportName();
    Put(" changed while it was read");
    Stop();
}

void MarkRunStart() {
    MarkBytes = BytesRead;
    MarkLine = LineNumber;
}

bool ReadRunAgain() {
    if (ReportName.length == 0) return false;
    FileClose(Handle);
    if (FileOpenNamed(ReportName, Handle) != FileDone) Unreadable();
    InputAt = InputCount = 0;
    InputEnded = ReportEnded = false;
    BytesRead = 0;
    while (BytesRead < MarkBytes)
        if (NextByte() < 0) Unreadable();
    LineNumber = MarkLine;
    InRun = false;
    return true;
}

// The next line without its CR LF, or its LF alone (a report whose CRs a
// Unix tool took out); false at the end of the report, or at a Ctrl-Z where
// a line would begin, which ends a DOS text file (COPY and editors leave
// one there, or more as padding). A last line without CR LF counts, marked
// LineUnended; a line longer than any of the report's is none of its lines.
static bool ReadLine() {
    Line.length = 0;
    if (ReportEnded) return false;
    int c = NextByte();
    if (c == ReportEndOfFile) {
        while (c == ReportEndOfFile) c = NextByte();
        ReportEnded = c < 0;
        if (ReportEnded) return false;
        LineNumber++;
        NotAReport();
    }
    if (c < 0) return false;
    LineNumber++;
    LineUnended = false;
    while (c >= 0) {
        if (c == '\n') return true;
        if (c == '\r') {
            int next = NextByte();
            if (next == '\n') return true;
            if (next < 0) break;
            NotAReport();
        }
        if (Line.length == ReportLineMost) NotAReport();
        Line.chars[Line.length++] = (char)c;
        c = NextByte();
    }
    LineUnended = true;
    return true;
}

// Every line of the report must come whole, but for an early end's message.
static void ReadWholeLine() {
    if (!ReadLine() || LineUnended) CutShort();
}

static bool LineIs(const ShortString& text) {
    if (Line.length != text.length) return false;
    for (int i = 0; i < text.length; i++)
        if (Line.chars[i] != text.chars[i]) return false;
    return true;
}

static bool LineIs(const char* text) { return LineIs(Literal(text)); }

// Whether the line holds text at position at (from 0); at moves past it.
static bool TakeText(uint16_t& at, const ShortString& text) {
    if (Line.length - at < text.length) return false;
    for (uint16_t i = 0; i < text.length; i++)
        if (Line.chars[at + i] != text.chars[i]) return false;
    at = (uint16_t)(at + text.length);
    return true;
}

static bool TakeText(uint16_t& at, const char* text) { return TakeText(at, Literal(text)); }

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number of up to 64 bits in decimal, no sign, no padding; at moves
// past it. The number is kept in two halves, as sizes are.
static bool TakeNumber(uint16_t& at, uint32_t& low, uint32_t& high) {
    uint16_t from = at;
    low = 0;
    high = 0;
    while (at < Line.length && IsDigit(Line.chars[at])) {
        // times ten plus the digit, in 16-bit pieces with their carries
        uint32_t carry = (uint32_t)(Line.chars[at] - '0');
        uint32_t parts[4] = {low & 0xFFFF, low >> 16, high & 0xFFFF, high >> 16};
        for (int i = 0; i < 4; i++) {
            uint32_t v = parts[i] * 10 + carry;
            parts[i] = v & 0xFFFF;
            carry = v >> 16;
        }
        if (carry != 0) return false;
        low = parts[0] | parts[1] << 16;
        high = parts[2] | parts[3] << 16;
        at++;
    }
    if (at == from) return false;
    return at == from + 1 || Line.chars[from] != '0';
}

static bool TakeCount(uint16_t& at, int32_t& count) {
    uint32_t low, high;
    if (!TakeNumber(at, low, high) || high != 0 || low > 0x7FFFFFFF) return false;
    count = (int32_t)low;
    return true;
}

static bool TakeForm(uint16_t& at, const char* form) {
    uint16_t n = (uint16_t)LiteralLength(form);
    if (Line.length - at < n) return false;
    for (uint16_t i = 0; i < n; i++) {
        char c = Line.chars[at + i];
        if (form[i] == '0' ? !IsDigit(c) : c != form[i]) return false;
    }
    at = (uint16_t)(at + n);
    return true;
}

static bool TakeRoot(uint16_t& at) {
    if (Line.length - at < 3) return false;
    char letter = Line.chars[at];
    if (letter < 'A' || letter > 'Z' || Line.chars[at + 1] != ':' || Line.chars[at + 2] != '\\') return false;
    at = (uint16_t)(at + 3);
    return true;
}

// TWINSEEK's banner line, piece by piece as WriteBanner writes it.
static bool IsFinderBanner() {
    ShortString title = Literal(FinderBanner.Title), version = Literal(FinderBanner.Version);
    ShortString date = Literal(FinderBanner.ReleaseDate);
    ShortString piece;
    uint16_t at = 0;
    for (int k = 0; k < BannerPieces; k++) {
        BannerPiece(title, version, date, k, piece);
        if (!TakeText(at, piece)) return false;
    }
    return at == Line.length;
}

// An early end of TWINSEEK's: BEL and its message, after a line of dots or
// at the start of a line.
[[noreturn]] static void EndedEarly(uint16_t at) {
    Put("TWINSEEK ended before its report: ");
    for (uint16_t i = (uint16_t)(at + 1); i < Line.length; i++) {
        char c = Line.chars[i];
        PutChar((uint8_t)c < 0x20 ? '?' : c);
    }
    Stop();
}

void ReadReportHead() {
    if (!ReadLine()) {
        Put("Report ");
        PutReportName();
        Put(" is empty");
        Stop();
    }
    if (LineUnended || !IsFinderBanner()) {
        Put("Not a TWINSEEK report: line 1 is not its banner");
        Stop();
    }
    ReadWholeLine();
    if (!LineIs(AffiliationLine)) NotAReport();
    ReadWholeLine();
    if (!LineIs(ContactLine())) NotAReport();
    ReadWholeLine();
    if (Line.length != 0) NotAReport();
    InRun = false;
}

// A run's path line: a root, then bytes from 20h up. What the flags are and
// where the name ends is told by the drive (twincheck/resolve.cpp).
static bool IsPathLine() {
    uint16_t at = 0;
    if (!TakeRoot(at) || at == Line.length) return false;
    for (uint16_t i = 0; i < Line.length; i++)
        if ((uint8_t)Line.chars[i] < 0x20) return false;
    return true;
}

// TWINSEEK writes every part of a path as its directory gave it: never an
// empty part (a doubled backslash, or one at the end), nor "." or "..", which
// would name one file by a second path.
static bool PartsWhole() {
    uint16_t start = 3;
    for (uint16_t i = 3; i <= Line.length; i++) {
        if (i < Line.length && Line.chars[i] != '\\') continue;
        uint16_t n = (uint16_t)(i - start);
        const char* part = Line.chars + start;
        if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return false;
        start = (uint16_t)(i + 1);
    }
    return true;
}

static void ReadSummary() {
    uint16_t at = 0;
    int32_t files;
    if (!TakeText(at, ReportCheckedText) || !TakeCount(at, files) || !TakeText(at, ReportFilesText)) NotAReport();
    if (TakeText(at, ReportFoundText)) {
        if (!TakeCount(at, SummaryRuns) || !TakeText(at, ReportRunsText) || at != Line.length) NotAReport();
        SummaryNone = false;
        return;
    }
    if (!TakeText(at, ReportNoneText) || !TakeRoot(at)) NotAReport();
    if (at != Line.length && (!TakeText(at, ReportAndText) || !TakeRoot(at) || at != Line.length)) NotAReport();
    SummaryRuns = 0;
    SummaryNone = true;
}

static bool FirstBodyLine() { return LineNumber == 5; }

ReportPart ReadReportPart(ReportLine& path, uint32_t& sizeLow, uint32_t& sizeHigh) {
    for (;;) {
        if (!ReadLine()) CutShort();
        bool progress = FirstBodyLine() && Line.length > 0 && (Line.chars[0] == ReportDot || Line.chars[0] == ReportBell);
        if (!progress) break;
        uint16_t at = 0;
        while (at < Line.length && Line.chars[at] == ReportDot) at++;
        if (at < Line.length && Line.chars[at] == ReportBell) EndedEarly(at);
        if (at < Line.length) NotAReport();
        if (LineUnended) CutShort();
    }
    if (LineUnended) CutShort();
    if (Line.length == 0) {
        InRun = false;
        return PartRunEnd;
    }
    if (!IsPathLine()) {
        if (InRun) NotAReport();
        ReadSummary();
        return PartSummary;
    }
    if (!PartsWhole()) NotAReport();
    path.length = Line.length;
    for (uint16_t i = 0; i < Line.length; i++) path.chars[i] = Line.chars[i];
    ReadWholeLine();
    uint16_t at = 0;
    if (Line.length == 0 || Line.chars[0] != ReportSizeLead) NotAReport();
    at = 1;
    if (!TakeNumber(at, sizeLow, sizeHigh) || at == Line.length || Line.chars[at] != ReportSizeLead) NotAReport();
    at++;
    if (!TakeForm(at, ReportStampForm) || at != Line.length) NotAReport();
    InRun = true;
    return PartFile;
}

void ReadReportTail(int32_t runs) {
    int32_t summaryLine = LineNumber;
    if (runs != SummaryRuns || (SummaryNone && runs != 0)) {
        Put("Line ");
        PutNumber(summaryLine);
        Put(" counts ");
        PutNumber(SummaryRuns);
        Put(" runs, the report lists ");
        PutNumber(runs);
        Stop();
    }
    ReadWholeLine();
    if (Line.length != 0) NotAReport();
    ReadWholeLine();
    uint16_t at = 0;
    if (!TakeText(at, ReportClosingLead) || !TakeText(at, ReportDate)) NotAReport();
    // The date's words vary in length; the elapsed time closes the line.
    static const char ElapsedForm[] = "00:00:00.00";
    uint16_t tail = (uint16_t)(LiteralLength(ReportClosingGap) + LiteralLength(ReportElapsed) + sizeof ElapsedForm - 1);
    if (Line.length < at + tail) NotAReport();
    uint16_t end = (uint16_t)(Line.length - tail);
    for (uint16_t i = at; i < end; i++)
        if ((uint8_t)Line.chars[i] < 0x20) NotAReport();
    at = end;
    if (!TakeText(at, ReportClosingGap) || !TakeText(at, ReportElapsed) || !TakeForm(at, ElapsedForm)) NotAReport();
    if (ReadLine()) NotAReport();
}
