// TWINCHECK /c FIRST SECOND: two files compared byte for byte, as a removal
// script asks before each removal. One line says how they compare, and the
// errorlevel: 0 the same bytes, 1 they differ, 2 one cannot be read.
#pragma once

[[noreturn]] void CompareNamedFiles();
