// A program on the host runtime for the runtime's own tests:
//   probe args          one line per argument, in brackets
//   probe lines N       N numbered lines
//   probe heap N        reserves N bytes, reports what is left
//   probe wait          one dot per write step until interrupted
//   probe step N TEXT   "[", N times TEXT and "]" in one write step, a line end
//   probe deep          recursion without end
#include <unistd.h>

#include "common/console.h"
#include "platform/arguments.h"
#include "platform/heap.h"
#include "platform/runtime.h"

static int32_t NumberArgument(uint16_t n) {
    ShortString t;
    ArgumentText(n, t);
    int32_t v = 0;
    for (int i = 0; i < t.length; i++) v = v * 10 + (t.chars[i] - '0');
    return v;
}

static int Deep(int level) {
    char pad[512];
    StackCheck(sizeof pad + 64);
    pad[level % sizeof pad] = (char)level;
    return Deep(level + 1) + pad[(level * 7) % sizeof pad];
}

void ProgramMain() {
    ShortString mode;
    ArgumentText(1, mode);
    if (Equal(mode, "args")) {
        for (uint16_t n = 1; n <= ArgumentCount(); n++) {
            ShortString a;
            ArgumentText(n, a);
            Put("[");
            Put(a);
            Put("]");
            EndLine();
        }
    } else if (Equal(mode, "lines")) {
        for (int32_t i = 1; i <= NumberArgument(2); i++) {
            Put("line ");
            PutNumber(i);
            EndLine();
        }
    } else if (Equal(mode, "heap")) {
        Put("free ");
        PutUnsigned(LargestFreeBlock());
        EndLine();
        HeapBlock block = HeapReserve((uint32_t)NumberArgument(2));
        Put("left ");
        PutUnsigned(LargestFreeBlock());
        EndLine();
        HeapRelease(block);
    } else if (Equal(mode, "wait")) {
        for (;;) {
            Put(".");
            EndStep();
            usleep(10000);
        }
    } else if (Equal(mode, "step")) {
        ShortString text;
        ArgumentText(3, text);
        Put("[");
        for (int32_t i = 0; i < NumberArgument(2); i++) Put(text);
        Put("]");
        EndLine();
    } else if (Equal(mode, "deep")) {
        PutNumber(Deep(0));
        EndLine();
    }
    Halt(0);
}
