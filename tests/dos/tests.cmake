# The DOS executables run in DOSBox on the same FAT images as the host tests,
# and must give the host build's output and exit status. One test per session
# of cases.txt, each one DOSBox run; images are kept in dos-work between runs.
add_dos_program(CURSOR 4096 ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp)
add_dos_program(HOG 4096 ${CMAKE_CURRENT_LIST_DIR}/hog.cpp)
add_dos_program(ENDS 8192 ${CMAKE_CURRENT_LIST_DIR}/ends.cpp)
# bench/dos.sh times the detection alone with it.
add_dos_program(DETECT 8192 ${CMAKE_SOURCE_DIR}/bench/detect.cpp ${CMAKE_SOURCE_DIR}/twinseek/multiples.cpp
                ${CMAKE_SOURCE_DIR}/twinseek/tables.cpp ${CMAKE_SOURCE_DIR}/twinseek/sorted_keys.cpp)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/cases.txt DOS_SESSION_LINES REGEX "^session ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cases.txt)
foreach(line ${DOS_SESSION_LINES})
  string(REGEX REPLACE "^session ([^ ]+).*" "\\1" session "${line}")
  add_test(NAME dos_${session}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_dos.py --build ${CMAKE_BINARY_DIR}
                   --work ${CMAKE_BINARY_DIR}/dos-work ${session})
  set_tests_properties(dos_${session} PROPERTIES LABELS dos TIMEOUT 900)
endforeach()
