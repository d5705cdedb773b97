// The program banner: title, credit, author, version and date; affiliation.
#pragma once
#include "common/shortstring.h"

// A program's title, version and release date, kept in one constant, so
// that its banner and whatever else names it cannot differ.
struct BannerValues {
    const char* Title;
    const char* Version;
    const char* ReleaseDate;
};

// The family's banners. The Linux builds' --version and --help show them
// too, and TWINCHECK knows a report of TWINSEEK by the finder's.
inline constexpr BannerValues FinderBanner = {"TWINSEEK", "1.0a", "Sat 26-Oct-96"};
inline constexpr BannerValues CheckerBanner = {"TWINCHECK", "1.0a", "Thu 24-Dec-2026"};
inline constexpr BannerValues CursorBanner = {"BLINKing UP", "1.0", "Mon 1-Oct-2001"};

// What the build's settings of the credit and the author's name must hold.
const int CreditLength = 23;
const int AuthorLength = 10;

// The first banner line in the pieces that WriteBanner writes, in order:
// the title, each character of the credit, ". ", the author's name, the
// version's join, the release date. Each is a write step of its own but the
// last two, which share the line's last step. A reader of the banner compares
// the same pieces.
const int BannerPieces = CreditLength + 5;
void BannerPiece(const ShortString& title, const ShortString& version, const ShortString& releaseDate, int piece,
                 ShortString& text);

void WriteBanner(ShortString title, ShortString version, ShortString releaseDate);
ShortString ContactLine();
ShortString AuthorName();
