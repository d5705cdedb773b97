# Cross-compiling the host programs for 64-bit Windows with MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# One file per program: no MinGW runtime DLLs to ship; stripped, as they
# are shipped (the static runtime's debug sections would triple the size).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
# The Windows programs take only the flags set here: a host's CXXFLAGS or
# LDFLAGS (Debian's -Wl,-z,relro) mean nothing to MinGW's linker.
foreach(name CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  unset(ENV{${name}})
endforeach()
