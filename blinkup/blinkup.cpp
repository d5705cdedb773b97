// Placeholder until the cursor setter lands.
#include "platform/runtime.h"

void ProgramMain() { Halt(0); }
