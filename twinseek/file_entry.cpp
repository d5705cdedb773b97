// The two lines of one listed file: path and flags, then size and stamp.
// Kept apart from the walks so that its texts never sit in a walk's frame:
// every level of a walk holds only its search record and its work text.
#include "twinseek/file_entry.h"
#include "common/console.h"
#include "common/report_lines.h"

// Six fields of two digits and the five marks between them.
static const int StampLength = 6 * 2 + 5;
static_assert(StampLength == sizeof ReportStampForm - 1, "the stamp is written in the report's form");

// Two decimal digits of a field below 100, as every unpacked field is.
static char* TwoDigits(char* to, uint32_t value) {
    to[0] = (char)('0' + value / 10);
    to[1] = (char)('0' + value % 10);
    return to + 2;
}

// dd-mm-yy hh:mm:ss into to. The year runs from 1980 to 2107, so its last
// two digits are the third and fourth of its four.
static void StampChars(uint32_t time, char* to) {
    to = TwoDigits(to, (time >> 16) & 0x1F);
    *to++ = '-';
    to = TwoDigits(to, (time >> 21) & 0x0F);
    *to++ = '-';
    to = TwoDigits(to, (1980 + (time >> 25)) % 100);
    *to++ = ' ';
    to = TwoDigits(to, (time >> 11) & 0x1F);
    *to++ = ':';
    to = TwoDigits(to, (time >> 5) & 0x3F);
    *to++ = ':';
    TwoDigits(to, (time & 0x1F) * 2);
}

ShortString FileStampText(uint32_t time) {
    ShortString text;
    StampChars(time, text.chars);
    text.length = StampLength;
    return text;
}

// Each line is built here and handed on in one write: static, so that no
// copy of a path sits on the stack below the deepest walk level.
static char Line[2 * 255];

// A name may hold control bytes (a host folder's, a damaged disk's); written
// as they are, a CR or LF would break the report's lines.
static int Shown(const ShortString& text, char* to) {
    for (int i = 0; i < text.length; i++) {
        char c = text.chars[i];
        to[i] = (uint8_t)c < 0x20 ? '?' : c;
    }
    return text.length;
}

void WriteFileEntry(const ShortString& dir, const SearchRecord& found) {
    int n = Shown(dir, Line);
    n += Shown(found.name, Line + n);
    PutBytes(Line, (uint16_t)n);
    EndStep();
    for (const ReportFlag& flag : ReportFlags) {
        if ((found.attribute & flag.Bit) == 0) continue;
        Put(flag.Text);
        EndStep();
    }
    EndLine();
    n = 0;
    Line[n++] = ReportSizeLead;
    n += SizeDigits(found.sizeHigh, (uint32_t)found.size, Line + n);
    Line[n++] = ReportSizeLead;
    StampChars(found.dateTime, Line + n);
    n += StampLength;
    Line[n++] = '\r';
    Line[n++] = '\n';
    PutBytes(Line, (uint16_t)n);
    EndStep();
}
