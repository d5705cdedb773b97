// The console library against a capturing console and a set clock.
#include <string>

#include "banner_settings.h"
#include "common/banner.h"
#include "common/clock.h"
#include "common/console.h"
#include "tests/check.h"
#include "tests/common/capture.h"

// The length comes from the string, not from a closing zero, so a text may hold byte 0, as the
// case folding test needs.
static ShortString Bytes(const std::string& s) {
    ShortString t;
    Clear(t);
    AppendBytes(t, s.data(), (int)s.size());
    return t;
}

static std::string Str(const ShortString& t) { return std::string(t.chars, t.length); }

static void TestBoundedTexts() {
    Text<10> field;
    Store(field, "0123456789abc");
    CHECK(Str(Bytes(std::string(field.chars, field.length))) == "0123456789");
    Clear(field);
    // Twelve characters go to a text with room for ten; the last two are dropped.
    for (int i = 0; i < 12; i++) AppendChar(field, 'x');
    CHECK(field.length == 10);

    // 250 letters leave room for five of the ten digits, "01234", so the character at index 254 is
    // '4'.
    ShortString big = Bytes(std::string(250, 'a'));
    Append(big, "0123456789");
    CHECK(big.length == 255 && big.chars[254] == '4');
    // Source and target are the same full text here: nothing may be added.
    Append(big, big);
    CHECK(big.length == 255);

    ShortString n;
    // The smallest value is written as a difference because 2147483648 does not fit an int, and
    // the list's elements must share one type.
    for (int32_t v : {0, 7, -1, 2147483647, (int32_t)-2147483647 - 1}) {
        Clear(n);
        AppendNumber(n, v);
        CHECK(Str(n) == std::to_string(v));
    }
    CHECK(Equal(Literal("C:\\"), "C:\\") && !Equal(Literal("C:"), "C:\\"));
    // CharAt counts from 1 and gives 0 past the end.
    CHECK(CharAt(Literal("ab"), 1) == 'a' && CharAt(Literal("ab"), 3) == 0);
}

static void TestCaseFolding() {
    std::string all;
    for (int c = 0; c < 256; c++) all += (char)c;
    // A text holds at most 255 characters, so byte 255 is left out.
    std::string upper = Str(UpperCaseText(Bytes(all.substr(0, 255))));
    std::string lower = Str(LowerCaseText(Bytes(all.substr(0, 255))));
    CHECK(upper.size() == 255 && lower.size() == 255);
    for (int c = 0; c < 255; c++) {
        uint8_t u = (uint8_t)upper[c], l = (uint8_t)lower[c];
        CHECK(u == (c >= 'a' && c <= 'z' ? c - 32 : c));
        CHECK(l == (c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    // The neighbours of the letter ranges and the upper half stay as they are.
    CHECK(Str(UpperCaseText(Bytes("`az{\x84\x8E"))) == "`AZ{\x84\x8E");
    CHECK(Str(LowerCaseText(Bytes("@AZ[\x84\x8E"))) == "@az[\x84\x8E");
    CHECK(UpperCaseText(Bytes("")).length == 0 && LowerCaseText(Bytes("")).length == 0);
    CHECK(Str(UpperCaseText(LowerCaseText(Bytes("MiXed 1-2 /s?")))) == "MIXED 1-2 /S?");
}

static void TestOutputItems() {
    Captured.clear();
    PutSize(0, 4294967295u);
    PutChar(' ');
    // The first argument counts units of 4294967296: 4294967296 + 705032704 = 5000000000.
    PutSize(1, 705032704u);  // 5,000,000,000
    PutChar(' ');
    PutUnsigned(0);
    PutChar(' ');
    PutNumber(-512);
    EndLine();
    CHECK(Captured == "4294967295 5000000000 0 -512\r\n");
    Captured.clear();
    CapturedSteps = 0;
    Beep();
    CHECK(Captured == "\a" && CapturedSteps == 1);
}

// Both the bytes and the step count start afresh, so a check after the call sees this banner
// alone.
static std::string BannerOf(const std::string& title, const std::string& version, const std::string& date) {
    Captured.clear();
    CapturedSteps = 0;
    WriteBanner(Bytes(title), Bytes(version), Bytes(date));
    return Captured;
}

static void TestBanner() {
    std::string credit(CreditText), author(AuthorLetters), affiliation(AffiliationLine);
    CHECK(Str(AuthorName()) == author && AuthorName().length == 10);
    std::string line2 = affiliation + "\r\n";

    CHECK(BannerOf("TWINSEEK", "1.0a", "Sat 26-Oct-96") ==
          "TWINSEEK" + credit + ". " + author + ", (Ver. 1.0a) Sat 26-Oct-96\r\n" + line2);
    // title, 23 credit characters, ". ", the name, the version line, the affiliation
    CHECK(CapturedSteps == 28);
    // An empty title or version leaves the fixed text around it in place.
    CHECK(BannerOf("", "", "Mon 1-Oct-2001") == credit + ". " + author + ", (Ver. ) Mon 1-Oct-2001\r\n" + line2);

    std::string longVersion(250, 'v');
    // The version line is built as one text and cut at 255: 8 characters before the version, 250
    // of it and 2 after make 260, so three letters and the closing ") " are lost and the date
    // follows directly.
    std::string join = (", (Ver. " + longVersion + ") ").substr(0, 255);
    CHECK(BannerOf("T", longVersion, "D") == "T" + credit + ". " + author + join + "D\r\n" + line2);

    std::string contact = Str(ContactLine());
    CHECK(contact == "Internet email address: " + std::string(ContactEmail) + "  World Wide Web: " +
                         std::string(ContactWebAddress));
    // A second call must give the same line, with nothing left over from the first.
    CHECK(Str(ContactLine()) == contact);
}

static ClockReading At(uint8_t h, uint8_t m, uint8_t s, uint8_t c) { return ClockReading{2001, 10, 1, 1, h, m, s, c}; }

static std::string Elapsed(ClockReading start, ClockReading now) {
    // The order matters: SecondsSinceMidnight takes the first reading, and WriteElapsed then reads
    // the clock for the second.
    SetClock({start, now});
    double from = SecondsSinceMidnight();
    Captured.clear();
    WriteElapsed(from);
    return Captured;
}

static void TestClock() {
    // A divisor of 0 gives back the dividend without its fraction, for quotient and remainder
    // alike.
    CHECK(WholeQuotient(7, 0) == 7 && WholeRemainder(7.9, 0) == 7);
    // Quotients are cut towards zero, not rounded down: -7 / 2 is -3.5, which gives -3 and leaves
    // -1.
    CHECK(WholeQuotient(-7, 2) == -3 && WholeRemainder(-7, 2) == -1);
    CHECK(WholeRemainder(7.9, 2) == 1 && WholeQuotient(-0.4, 1) == 0);

    SetClock({At(0, 0, 0, 0)});
    CHECK(SecondsSinceMidnight() == 0);
    SetClock({At(23, 59, 59, 99)});
    double last = SecondsSinceMidnight();
    // 23:59:59.99 is 86399.99 seconds; the bounds allow half a hundredth either way, as the value
    // is a double.
    CHECK(last > 86399.985 && last < 86399.995);

    // A reading earlier than the start counts as the next day: from 23:59:59.70 to 00:00:00.50 is
    // 0.30 + 0.50 = 0.80 seconds, and half a second back from 12:00:00.25 comes out as a day less
    // 0.50.
    struct {
        ClockReading start, now;
        const char* written;
    } examples[] = {
        {At(1, 0, 0, 0), At(2, 2, 5, 46), "ELAPSED: 01:02:05.46"},
        {At(10, 0, 0, 0), At(10, 0, 0, 0), "ELAPSED: 00:00:00.00"},
        {At(0, 0, 0, 0), At(23, 59, 59, 99), "ELAPSED: 23:59:59.99"},
        {At(23, 59, 59, 70), At(0, 0, 0, 50), "ELAPSED: 00:00:00.80"},
        {At(12, 0, 0, 25), At(11, 59, 59, 75), "ELAPSED: 23:59:59.50"},
        {At(0, 0, 0, 1), At(0, 0, 1, 1), "ELAPSED: 00:00:01.00"},
        {At(13, 14, 15, 93), At(13, 14, 16, 93), "ELAPSED: 00:00:01.00"},
    };
    for (auto& e : examples) CHECK(Elapsed(e.start, e.now) == e.written);
    // Every whole second from hundredths h to h of the next second: never 100 hundredths.
    for (uint8_t h = 0; h < 100; h++) CHECK(Elapsed(At(5, 6, 7, h), At(5, 6, 8, h)) == "ELAPSED: 00:00:01.00");
    SetClock({At(2, 2, 5, 46)});
    Captured.clear();
    // The clock stands at 7325.46 seconds and the start at 3600.004, which leaves 3725.456: the
    // hundredths are rounded to 46, not cut to 45.
    WriteElapsed(7325.46 - 3725.456);  // 1:02:05.456 have passed
    CHECK(Captured == "ELAPSED: 01:02:05.46");

    struct {
        ClockReading when;
        const char *date, *time;
    } texts[] = {
        {ClockReading{2001, 10, 1, 1, 9, 5, 0, 0}, "Mon 1-October-2001", "09:05:00"},
        {ClockReading{2001, 3, 5, 1, 0, 0, 0, 0}, "Mon 5-March-2001", "00:00:00"},
        {ClockReading{2026, 12, 20, 0, 23, 59, 59, 99}, "Sun 20-December-2026", "23:59:59"},
        {ClockReading{1999, 1, 31, 6, 12, 30, 7, 50}, "Sat 31-January-1999", "12:30:07"},
    };
    for (auto& t : texts) {
        // One reading serves both calls below, since the last one repeats. The weekday name
        // follows the reading's own number, 0 for Sunday to 6 for Saturday, and the day has no
        // leading zero while the time's parts do.
        SetClock({t.when});
        CHECK(Str(DateText()) == t.date);
        CHECK(Str(TimeText()) == t.time);
    }
    // The date is read before the time: a call across midnight shows the old day.
    SetClock({ClockReading{2001, 10, 1, 1, 23, 59, 59, 99}, ClockReading{2001, 10, 2, 2, 0, 0, 0, 0}});
    Captured.clear();
    CapturedSteps = 0;
    WriteDateTime();
    // Date and time go out in a single write step, with no line end.
    CHECK(Captured == "DATE: Mon 1-October-2001 00:00:00" && CapturedSteps == 1);
}

int main() {
    TestBoundedTexts();
    TestCaseFolding();
    TestOutputItems();
    TestBanner();
    TestClock();
    return CheckSummary();
}
