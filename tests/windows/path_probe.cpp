// Prints, for each argument, the path that the Windows build hands the
// system (SystemPath), or "error: " and the reason it cannot be resolved.
#include <stdio.h>

#include "platform/host/windows/paths.h"
#include "platform/host/windows/text.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        std::string absolute, why;
        if (AbsolutePath(argv[i], absolute, why))
            printf("%s\n", Utf8Of(SystemPath(argv[i]).c_str()).c_str());
        else
            printf("error: %s\n", why.c_str());
    }
    return 0;
}
