// The two lines of one listed file: path and flags, then size and stamp.
// Kept apart from the walks so that its texts never sit in a walk's frame:
// every level of a walk holds only its search record and its work text.
#include "twinseek/file_entry.h"
#include "common/console.h"

static void AppendTwoDigits(ShortString& text, uint32_t value) {
    if (value < 10) AppendChar(text, '0');
    AppendNumber(text, (int32_t)value);
}

ShortString FileStampText(uint32_t time) {
    uint32_t year = 1980 + (time >> 25);
    uint32_t month = (time >> 21) & 0x0F;
    uint32_t day = (time >> 16) & 0x1F;
    uint32_t hour = (time >> 11) & 0x1F;
    uint32_t minute = (time >> 5) & 0x3F;
    uint32_t second = (time & 0x1F) * 2;
    ShortString digits;
    Clear(digits);
    AppendNumber(digits, (int32_t)year);
    ShortString text;
    Clear(text);
    AppendTwoDigits(text, day);
    Append(text, "-");
    AppendTwoDigits(text, month);
    Append(text, "-");
    AppendChar(text, (char)CharAt(digits, 3));
    AppendChar(text, (char)CharAt(digits, 4));
    Append(text, " ");
    AppendTwoDigits(text, hour);
    Append(text, ":");
    AppendTwoDigits(text, minute);
    Append(text, ":");
    AppendTwoDigits(text, second);
    return text;
}

// A host folder's names may hold control bytes; written as they are, a CR or
// LF would break the report's lines.
static void PutName(const ShortString& name) {
    ShortString shown;
    Store(shown, name);
    for (int i = 0; i < shown.length; i++)
        if ((uint8_t)shown.chars[i] < 0x20) shown.chars[i] = '?';
    Put(shown);
}

void WriteFileEntry(const ShortString& dir, const SearchRecord& found) {
    PutName(dir);
    PutName(found.name);
    EndStep();
    if ((found.attribute & AttrHidden) != 0) {
        Put(" h");
        EndStep();
    }
    if ((found.attribute & AttrReadOnly) != 0) {
        Put(" r");
        EndStep();
    }
    if ((found.attribute & AttrSystem) != 0) {
        Put(" s");
        EndStep();
    }
    EndLine();
    Put(" ");
    PutSize(found.sizeHigh, (uint32_t)found.size);
    Put(" ");
    Put(FileStampText(found.dateTime));
    EndLine();
}
