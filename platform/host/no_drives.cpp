// For a program that uses no drives: nothing to mount.
#include "platform/host/host.h"

void StartDrives() {}
