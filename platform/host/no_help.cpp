// For a test program: no --help or --version of its own.
#include "platform/host/host.h"

const LinuxHelp ProgramHelp = {nullptr, nullptr, nullptr};
