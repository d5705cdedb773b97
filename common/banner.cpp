/*
 * Composes the banner from the build's settings and writes it as two lines, the second being the
 * affiliation. BannerPiece alone decides what each piece holds, and WriteBanner just walks the
 * piece numbers, so the order is changed in one place.
 */
#include "common/banner.h"
#include "banner_settings.h"
#include "common/console.h"

ShortString AuthorName() {
    Text<AuthorLength> name;
    Clear(name);
    for (int i = 0; i < AuthorLength; i++) AppendChar(name, AuthorLetters[i]);
    ShortString result;
    Store(result, name);
    return result;
}

ShortString ContactLine() {
    ShortString line = Literal("Internet email address: ");
    Append(line, ContactEmail);
    Append(line, "  World Wide Web: ");
    Append(line, ContactWebAddress);
    return line;
}

// With a credit of 23 characters, piece 0 is the title, 1 to 23 the credit, 24 the stop, 25 the
// name, 26 the version and 27 the date. A negative piece would index before the credit's start.
void BannerPiece(const ShortString& title, const ShortString& version, const ShortString& releaseDate, int piece,
                 ShortString& text) {
    Clear(text);
    if (piece == 0) {
        Append(text, title);
    } else if (piece <= CreditLength) {
        AppendChar(text, CreditText[piece - 1]);
    } else if (piece == CreditLength + 1) {
        Append(text, ". ");
    } else if (piece == CreditLength + 2) {
        Append(text, AuthorName());
    } else if (piece == CreditLength + 3) {
        Append(text, ", (Ver. ");
        Append(text, version);
        Append(text, ") ");
    } else {
        Append(text, releaseDate);
    }
}

void WriteBanner(ShortString title, ShortString version, ShortString releaseDate) {
    ShortString text;
    for (int piece = 0; piece < BannerPieces; piece++) {
        BannerPiece(title, version, releaseDate, piece, text);
        Put(text);
        // Steps close after pieces 0 to 25; EndLine closes the one that holds 26 and 27.
        if (piece < BannerPieces - 2) EndStep();
    }
    EndLine();
    Put(AffiliationLine);
    EndLine();
}
