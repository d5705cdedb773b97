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

// A name may hold control bytes (a host folder's, a damaged disk's); written
// as they are, a CR or LF would break the report's lines. Byte by byte, so
// that no copy of the text sits on the stack below the deepest walk level.
static void PutName(const ShortString& name) {
    for (int i = 0; i < name.length; i++) {
        char c = name.chars[i];
        PutChar((uint8_t)c < 0x20 ? '?' : c);
    }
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
