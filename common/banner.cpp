#include "common/banner.h"
#include "banner_settings.h"
#include "common/console.h"

ShortString AuthorName() {
    Text<10> name;
    Clear(name);
    for (int i = 0; i < 10; i++) AppendChar(name, AuthorLetters[i]);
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

void WriteBanner(ShortString title, ShortString version, ShortString releaseDate) {
    Put(title);
    EndStep();
    for (int i = 0; i < 23; i++) {
        PutChar(CreditText[i]);
        EndStep();
    }
    Put(". ");
    EndStep();
    Put(AuthorName());
    EndStep();
    ShortString join = Literal(", (Ver. ");
    Append(join, version);
    Append(join, ") ");
    Put(join);
    Put(releaseDate);
    EndLine();
    Put(AffiliationLine);
    EndLine();
}
