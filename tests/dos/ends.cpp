// ENDS.EXE: the runtime's own ends, as a program meets them.
//   ENDS break        interrupt 23h, as DOS calls it on Ctrl-Break
//   ENDS error N      runtime error N
//   ENDS stack        a recursion that runs out of stack
//   ENDS heap         a heap request that cannot be met
// Handle 2 is made a copy of handle 1 first, so that the runtime error line
// lands in the redirected output. "started" goes out before the end.
#include "common/console.h"
#include "platform/arguments.h"
#include "platform/heap.h"
#include "platform/runtime.h"
#include "tests/dos/errors_to_output.h"

static uint32_t Depth;

// Each level holds 500 bytes; the stack of 8 KB runs out after a few.
static uint32_t Recurse(uint32_t levels) {
    StackCheck(512);
    volatile uint8_t room[500];
    room[0] = (uint8_t)Depth++;
    if (levels == 0) return room[0];
    return Recurse(levels - 1) + room[0];
}

void ProgramMain() {
    ErrorsToOutput();
    Put("started");
    EndLine();
    ShortString what, number;
    ArgumentText(1, what);
    ArgumentText(2, number);
    if (Equal(what, "break")) asm volatile("int $0x23");
    if (Equal(what, "error")) {
        uint16_t code = 0;
        for (int i = 0; i < number.length; i++) code = (uint16_t)(code * 10 + (number.chars[i] - '0'));
        RuntimeError(code);
    }
    if (Equal(what, "stack")) Recurse(1000);
    if (Equal(what, "heap")) {
        HeapReserve(200000);
        HeapReserve(200000);
    }
    Put("not ended");
    EndLine();
    Halt(0);
}
