// Calls the host video service once with AX and CX given in hexadecimal on
// the command line, every other register zero.
#include <stdlib.h>

#include "platform/video.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    VideoRegisters registers = {};
    registers.ax = (uint16_t)strtoul(argv[1], nullptr, 16);
    registers.cx = (uint16_t)strtoul(argv[2], nullptr, 16);
    VideoInterrupt(registers);
    return 0;
}
