// Placeholder until the terminal cursor controls land.
#include "platform/video.h"

void VideoInterrupt(const VideoRegisters&) {}
