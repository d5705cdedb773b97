# The Windows programs: the host platform built again with MinGW-w64 into
# build/windows/twinseek.exe, twincheck.exe and blinkup.exe, a build of its own from the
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
    BUILD_COMMAND $(MAKE) -C ${WINDOWS_DIR} all
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${WINDOWS_DIR}/twinseek.exe ${WINDOWS_DIR}/blinkup.exe ${WINDOWS_DIR}/twincheck.exe)
  # The test programs and probes, into build/windows/tests, for `make test`
  # alone (the target windows-probes): a plain `make` leaves the programs
  # alone in build/windows. They are made after `all` has brought the
  # sub-build's makefiles up to date, so a probe new since its last
  # configure is known by then.
  ExternalProject_Add_Step(windows probes
    COMMAND $(MAKE) -C ${WINDOWS_DIR} cursor_probe path_probe readfile
    DEPENDEES build
    ALWAYS ON
    EXCLUDE_FROM_MAIN ON)
  ExternalProject_Add_StepTargets(windows probes)
endif()
