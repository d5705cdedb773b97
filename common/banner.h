// The program banner: title, credit, author, version and date; affiliation.
#pragma once
#include "common/shortstring.h"

void WriteBanner(ShortString title, ShortString version, ShortString releaseDate);
ShortString ContactLine();
ShortString AuthorName();
