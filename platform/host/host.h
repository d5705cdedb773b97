// What the host start-up needs from the other host services.
#pragma once

void StartConsole();
void FlushConsole();
// Passes on what is buffered; false when that write fails.
bool PassOnConsole();

// Reads DOS_DRIVES. Only a program that links the drive services mounts
// drives; the others get an empty stand-in, so they never look at the variable.
void StartDrives();
