# TWINSEEK as a user runs it: one ctest test per row of cases.txt.
set(TWINSEEK_WORK ${CMAKE_BINARY_DIR}/tests/twinseek)
file(MAKE_DIRECTORY ${TWINSEEK_WORK})
# The banner of this build, for the expected outputs.
file(WRITE ${TWINSEEK_WORK}/banner.txt
  "CREDIT_TEXT=${CREDIT_TEXT}\nAUTHOR_LETTERS=${AUTHOR_LETTERS}\nAFFILIATION_LINE=${AFFILIATION_LINE}\n"
  "CONTACT_EMAIL=${CONTACT_EMAIL}\nCONTACT_WEB_ADDRESS=${CONTACT_WEB_ADDRESS}\n")
add_case_table(twinseek ${CMAKE_CURRENT_LIST_DIR}/run_cases.py
  --binary $<TARGET_FILE:twinseek> --work ${TWINSEEK_WORK} --banner-file ${TWINSEEK_WORK}/banner.txt)

# The Windows program under wine: the same table, the same bytes, in one wine
# session.
if(TARGET windows)
  add_test(NAME windows.twinseek.cases
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_cases.py --wine
            --binary ${WINDOWS_DIR}/twinseek.exe --work ${TWINSEEK_WORK}
            --banner-file ${TWINSEEK_WORK}/banner.txt)
  set_tests_properties(windows.twinseek.cases PROPERTIES LABELS "twinseek;windows" TIMEOUT 900)
endif()

# Cross-linked directories: memory stays bounded by the directories.
set(crosslink_build)
if(SANITIZE)
  set(crosslink_build --sanitized)
endif()
add_test(NAME twinseek_crosslink
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/crosslink_test.py --binary $<TARGET_FILE:twinseek>
          --work ${TWINSEEK_WORK} ${crosslink_build})
set_tests_properties(twinseek_crosslink PROPERTIES LABELS twinseek TIMEOUT 300)

# The finder linked with tests/twinseek/probe.cpp, which counts its searches,
# caps the memory left after the tables and can change a drive during the
# report; batches.py compares its output with the finder's own.
file(GLOB PROBE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/twinseek/*.cpp)
add_executable(twinseek_probe ${PROBE_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_compile_options(twinseek_probe PRIVATE ${SHARED_FLAGS})
target_link_libraries(twinseek_probe PRIVATE common host_drives host_runtime host_twinseek_help)
foreach(wrapped FindFirst LargestFreeBlock HeapReserve HeapRelease)
  target_link_options(twinseek_probe PRIVATE -Wl,--wrap=${wrapped})
endforeach()
foreach(name worst ends two bigrun random walks change searches thresholds)
  add_test(NAME twinseek.batches.${name}
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/batches.py --binary $<TARGET_FILE:twinseek>
            --probe $<TARGET_FILE:twinseek_probe> --work ${TWINSEEK_WORK} ${name})
  set_tests_properties(twinseek.batches.${name} PROPERTIES LABELS twinseek TIMEOUT 900)
endforeach()

# One listed file's lines and write steps, against a capturing console.
add_executable(file_entry_test ${CMAKE_CURRENT_LIST_DIR}/file_entry_test.cpp ${CMAKE_SOURCE_DIR}/twinseek/file_entry.cpp
               ${CMAKE_SOURCE_DIR}/tests/common/capture.cpp $<TARGET_OBJECTS:common>)
target_include_directories(file_entry_test PRIVATE ${CMAKE_SOURCE_DIR} ${BANNER_DIR})
target_compile_options(file_entry_test PRIVATE ${SHARED_FLAGS})
add_test(NAME twinseek.file_entry COMMAND file_entry_test)
set_tests_properties(twinseek.file_entry PROPERTIES LABELS twinseek)
