// Placeholder until the finder lands.
#include "common/banner.h"
#include "common/console.h"
#include "platform/runtime.h"

void ProgramMain() {
    WriteBanner(Literal("TWINSEEK"), Literal("1.0a"), Literal("Sat 26-Oct-96"));
    Put(ContactLine());
    EndLine();
    Halt(0);
}
