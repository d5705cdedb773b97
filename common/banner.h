// The program banner: title, credit, author, version and date; affiliation.
#pragma once
#include "common/shortstring.h"

// A program's title, version and release date, kept in one constant of the
// program, so that its banner and whatever else names it cannot differ.
struct BannerValues {
    const char* Title;
    const char* Version;
    const char* ReleaseDate;
};

void WriteBanner(ShortString title, ShortString version, ShortString releaseDate);
ShortString ContactLine();
ShortString AuthorName();
