// One listed file's two lines, against a capturing console: the bytes, the
// control bytes shown as '?', and where each write step ends (on a terminal
// each step shows at once), marked here by '|'.
#include <string>

#include "tests/check.h"
#include "tests/common/capture.h"
#include "twinseek/file_entry.h"

// Runs WriteFileEntry on a table of cases and compares what the capturing console took with the
// expected text, both the bytes and the points where write steps end. Bytes makes counted strings
// of a case's text, Stamp packs its date and time, and Steps rebuilds the marked output from
// Captured and CapturedStepEnds, which must both be emptied before each case. The same expected
// text then serves to check FileStampText.
static ShortString Bytes(const std::string& s) {
    ShortString t;
    Clear(t);
    AppendBytes(t, s.data(), (int)s.size());
    return t;
}

// Nothing is masked, so each field must fit its bits: years since 1980 in 7, month 4, day 5, hour
// 5, minute 6, halved seconds 5. A last argument of 29 thus means 58 seconds.
static uint32_t Stamp(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t twoSeconds) {
    return (year - 1980) << 25 | month << 21 | day << 16 | hour << 11 | minute << 5 | twoSeconds;
}

// The captured bytes with '|' after each write step.
static std::string Steps() {
    std::string marked;
    size_t from = 0;
    for (size_t end : CapturedStepEnds) {
        marked += Captured.substr(from, end - from) + "|";
        from = end;
    }
    // Bytes after the last step end get no '|', so output whose final step never ended fails the
    // comparison.
    return marked + Captured.substr(from);
}

struct EntryCase {
    const char* name;
    std::string dir, file;
    uint8_t attribute;
    uint32_t high, size, time;
    std::string expected;
};

static void TestEntries() {
    const std::string longDir = "C:\\" + std::string(251, 'D') + "\\", longName(255, 'n');
    const EntryCase cases[] = {
        {"plain", "C:\\DOC\\", "NOTES.TXT", 0x20, 0, 512, Stamp(1996, 10, 26, 9, 5, 2),
         "C:\\DOC\\NOTES.TXT|\r\n| 512 26-10-96 09:05:04\r\n|"},
        {"every flag", "C:\\", "IO.SYS", 0x27, 0, 0, Stamp(2000, 1, 1, 0, 0, 0),
         "C:\\IO.SYS| h| r| s|\r\n| 0 01-01-00 00:00:00\r\n|"},
        {"read-only", "D:\\A\\B\\", "X", 0x01, 0, 7, Stamp(2107, 12, 31, 23, 59, 29),
         "D:\\A\\B\\X| r|\r\n| 7 31-12-07 23:59:58\r\n|"},
        {"control bytes", "C:\\a\x01" "b\\", std::string("x\ry\n\x1f \x7f\xff\x00z", 10), 0x02, 0, 1, 0,
         std::string("C:\\a?b\\x?y?? \x7f\xff?z| h|\r\n| 1 00-00-80 00:00:00\r\n|")},
        {"fields as stored", "C:\\", "F", 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
         "C:\\F|\r\n| 4294967295 31-15-07 31:63:62\r\n|"},
        {"past 4 GiB", "C:\\", "BIG.IMG", 0, 1, 705032704u, Stamp(2024, 2, 29, 12, 30, 15),
         "C:\\BIG.IMG|\r\n| 5000000000 29-02-24 12:30:30\r\n|"},
        {"largest size", "C:\\", "Z", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, Stamp(1980, 1, 1, 0, 0, 0),
         "C:\\Z|\r\n| 18446744073709551615 01-01-80 00:00:00\r\n|"},
        {"longest path and name", longDir, longName, 0x04, 0, 10, Stamp(1999, 9, 9, 9, 9, 4),
         longDir + longName + "| s|\r\n| 10 09-09-99 09:09:08\r\n|"},
    };
    for (const EntryCase& c : cases) {
        Captured.clear();
        CapturedStepEnds.clear();
        SearchRecord found = {};
        found.attribute = c.attribute;
        found.sizeHigh = c.high;
        // The low half goes in as a signed number: 0xFFFFFFFF becomes -1 and, with a high half of
        // 0, must still print as 4294967295.
        found.size = (int32_t)c.size;
        found.dateTime = c.time;
        found.name = Bytes(c.file);
        WriteFileEntry(Bytes(c.dir), found);
        if (Steps() != c.expected) fprintf(stderr, "%s: %s\n", c.name, Steps().c_str());
        CHECK(Steps() == c.expected);
        // The stamp text is the second line's last 17 characters.
        ShortString text = FileStampText(c.time);
        // Every expected text ends in CR, LF and '|', so the 17 characters of the stamp begin 20
        // from its end.
        CHECK(std::string(text.chars, text.length) == c.expected.substr(c.expected.size() - 20, 17));
    }
}

int main() {
    TestEntries();
    return CheckSummary();
}
