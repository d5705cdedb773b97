# The Windows programs: the host platform built again with MinGW-w64 into
# build/windows/twinseek.exe and blinkup.exe, a build of its own from the
# same tree (cmake/mingw64.cmake). Part of every build where the cross
# compiler is installed.
find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
set(WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
if(MINGW_CXX AND NOT SANITIZE)
  include(ExternalProject)
  set(WINDOWS_SETTINGS)
  foreach(name CREDIT_TEXT AUTHOR_LETTERS AFFILIATION_LINE CONTACT_EMAIL CONTACT_WEB_ADDRESS)
    list(APPEND WINDOWS_SETTINGS "-D${name}=${${name}}")
  endforeach()
  ExternalProject_Add(windows
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${WINDOWS_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_RULE_MESSAGES=OFF ${WINDOWS_SETTINGS}
    # The test programs and probes are built with the programs: a sub-build
    # has no share in `make test`'s own targets. They are named in a second
    # make, after `all` has brought the sub-build's makefiles up to date, so a
    # probe new since its last configure is known by then.
    BUILD_COMMAND $(MAKE) -C ${WINDOWS_DIR} all
          COMMAND $(MAKE) -C ${WINDOWS_DIR} cursor_probe path_probe readfile
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${WINDOWS_DIR}/twinseek.exe ${WINDOWS_DIR}/blinkup.exe ${WINDOWS_DIR}/twincheck.exe
                     ${WINDOWS_DIR}/cursor_probe.exe ${WINDOWS_DIR}/path_probe.exe)
endif()
