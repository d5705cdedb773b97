# The DOS executables run in DOSBox, and on FreeDOS under QEMU, on the same
# FAT images as the host tests, and must give the host build's output and
# exit status. One test per session of cases.txt and lane, each one DOSBox
# run or a few FreeDOS boots; images are kept in dos-work between runs.
add_dos_program(CURSOR 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp)
add_dos_program(HOG 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/hog.cpp)
add_dos_program(ENDS 8192 TEST ${CMAKE_CURRENT_LIST_DIR}/ends.cpp)
add_dos_program(BOTH 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/both.cpp)
add_dos_program(READSUM 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/readsum.cpp)
# DOS's ATTRIB for the removal scripts on the FreeDOS floppy, which has none
add_dos_program(ATTRIB 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/attrib.cpp)
# ... and DOS's SUBST, for a drive letter that stands for a directory
add_dos_program(SUBST 4096 TEST ${CMAKE_CURRENT_LIST_DIR}/subst.cpp)
# TWINCHECK with each lookup in a directory told as it is made
add_dos_program(LOOKUPS 6144 TEST TITLE TWINCHECK ${DOS_TWINCHECK_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/lookups.cpp
                WRAP FileOpen FindFirst)
# bench/dos.sh times the detection alone with it.
add_dos_program(DETECT 8192 TEST ${CMAKE_SOURCE_DIR}/bench/detect.cpp ${CMAKE_SOURCE_DIR}/twinseek/multiples.cpp
                ${CMAKE_SOURCE_DIR}/twinseek/tables.cpp ${CMAKE_SOURCE_DIR}/twinseek/sorted_keys.cpp
                ${CMAKE_SOURCE_DIR}/twinseek/run_index.cpp)
# The two programs as on a processor older than a 386: an 80286, and an 8086
# or 80186.
add_dos_refusing_build(TWINSEEK 30720 TWINS286 286)
add_dos_refusing_build(BLINKUP 16384 BLINK286 286)
add_dos_refusing_build(TWINSEEK 30720 TWINS86 8086)
add_dos_refusing_build(BLINKUP 16384 BLINK86 8086)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/cases.txt DOS_SESSION_LINES REGEX "^session ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/cases.txt)
foreach(line ${DOS_SESSION_LINES})
  string(REGEX REPLACE "^session ([^ ]+).*" "\\1" session "${line}")
  foreach(lane dosbox freedos)
    set(name dos_${session})
    if(lane STREQUAL "freedos")
      set(name freedos_${session})
    endif()
    add_test(NAME ${name}
             COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_dos.py --lane ${lane} --build ${CMAKE_BINARY_DIR}
                     --work ${CMAKE_BINARY_DIR}/dos-work ${session})
    # Without a FreeDOS boot floppy the FreeDOS lane says so and is skipped.
    # A FreeDOS session runs while it works, up to 3000 seconds (run_dos.py).
    set(bound 900)
    if(lane STREQUAL "freedos")
      set(bound 3300)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "dos;${lane}" TIMEOUT ${bound} SKIP_RETURN_CODE 77)
  endforeach()
endforeach()

# A FreeDOS boot that hangs ends with its screen; one that works longer than
# the bound on a stall does not.
add_test(NAME freedos_bound
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/bound_test.py --build ${CMAKE_BINARY_DIR}
                 --work ${CMAKE_BINARY_DIR}/dos-work/bound)
set_tests_properties(freedos_bound PROPERTIES LABELS "dos;freedos" TIMEOUT 900 SKIP_RETURN_CODE 77)

# The start-up code up to the end of the processor check is 8086 code.
foreach(program TWINSEEK BLINKUP TWINCHEC)
  add_test(NAME dos_processor_check_${program}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/processor_check.py ${DOS_OBJDUMP}
                   ${DOS_OBJECT_DIR}/${program}.elf)
  set_tests_properties(dos_processor_check_${program} PROPERTIES LABELS dos)
endforeach()

# The linker script stops code, and data, bss and stack, past 64 KB each.
get_property(DOS_LINK_BOUNDS_OBJECTS GLOBAL PROPERTY DOS_OBJECTS_BLINKUP)
add_test(NAME dos_link_bounds
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/link_bounds.py ${DOS_LINKER} ${DOS_OBJDUMP} ${DOS_OBJCOPY}
                 ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}/platform/dos/dos.ld ${CMAKE_BINARY_DIR}/dos-work/link_bounds
                 ${DOS_LINK_BOUNDS_OBJECTS})
set_tests_properties(dos_link_bounds PROPERTIES LABELS dos)

# README's recipes for DOSBox and FreeDOS, followed as written.
foreach(lane dosbox freedos)
  add_test(NAME dos_recipe_${lane}
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/recipes.py --build ${CMAKE_BINARY_DIR} ${lane})
  set_tests_properties(dos_recipe_${lane} PROPERTIES LABELS "dos;${lane}" TIMEOUT 900 SKIP_RETURN_CODE 77)
endforeach()

# Without a boot floppy, make test's last line says the FreeDOS lane did not run.
add_test(NAME dos_lane_notice COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/lane_notice_test.py ${CMAKE_SOURCE_DIR})
