# TWINCHECK as a user runs it: one ctest test per row of cases.txt, on
# reports of the real TWINSEEK.
set(TWINCHECK_WORK ${CMAKE_BINARY_DIR}/tests/twincheck)
file(MAKE_DIRECTORY ${TWINCHECK_WORK})
# The banner settings of this build, as the TWINSEEK cases write them.
set(TWINCHECK_BANNER ${CMAKE_BINARY_DIR}/tests/twinseek/banner.txt)
add_case_table(twincheck ${CMAKE_CURRENT_LIST_DIR}/run_cases.py
  --binary $<TARGET_FILE:twincheck> --twinseek $<TARGET_FILE:twinseek> --work ${TWINCHECK_WORK}
  --banner-file ${TWINCHECK_BANNER})

# The Windows program under wine: the same table, the same bytes.
if(TARGET windows)
  add_test(NAME windows.twincheck.cases
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_cases.py --wine
            --binary ${WINDOWS_DIR}/twincheck.exe --twinseek $<TARGET_FILE:twinseek> --work ${TWINCHECK_WORK}
            --banner-file ${TWINCHECK_BANNER})
  set_tests_properties(windows.twincheck.cases PROPERTIES LABELS "twincheck;windows" TIMEOUT 900)
endif()

# TWINCHECK linked with tests/twincheck/probe.cpp, which caps the files open
# at once and counts the bytes read: the same verdicts with two handles as
# with all, and each file read once when its run matches; and which changes
# a file while it is read, or after the search found it.
get_property(TWINCHECK_PROBE_SOURCES GLOBAL PROPERTY TWINCHECK_SOURCES)
add_executable(twincheck_probe ${TWINCHECK_PROBE_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_compile_options(twincheck_probe PRIVATE ${SHARED_FLAGS})
target_link_libraries(twincheck_probe PRIVATE common host_drives host_files host_runtime host_twincheck_help)
foreach(wrapped FileOpen FileIdentify FileRead FileClose FindFirst OpenFindsAsSearch)
  target_link_options(twincheck_probe PRIVATE -Wl,--wrap=${wrapped})
endforeach()
add_test(NAME twincheck.handles
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/handles_test.py --binary $<TARGET_FILE:twincheck>
          --probe $<TARGET_FILE:twincheck_probe> --twinseek $<TARGET_FILE:twinseek> --work ${TWINCHECK_WORK}
          --banner-file ${TWINCHECK_BANNER})
set_tests_properties(twincheck.handles PROPERTIES LABELS twincheck TIMEOUT 900)

# Every output of TWINSEEK's case table, run and expected, read by TWINCHECK.
add_test(NAME twincheck.drift
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/drift_test.py --twinseek $<TARGET_FILE:twinseek>
          --twincheck $<TARGET_FILE:twincheck> --work ${CMAKE_BINARY_DIR}/tests/twinseek
          --banner-file ${TWINCHECK_BANNER})
set_tests_properties(twincheck.drift PROPERTIES LABELS twincheck TIMEOUT 1800)

# Reports changed at random: read without a fault, in the sanitized build too.
add_test(NAME twincheck.mutants
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/mutants_test.py --binary $<TARGET_FILE:twincheck>
          --twinseek $<TARGET_FILE:twinseek> --work ${TWINCHECK_WORK} --banner-file ${TWINCHECK_BANNER})
set_tests_properties(twincheck.mutants PROPERTIES LABELS twincheck TIMEOUT 900)

# The progress line: on a terminal's standard error alone, never in the output.
add_test(NAME twincheck.progress
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/progress_test.py --binary $<TARGET_FILE:twincheck>
          --twinseek $<TARGET_FILE:twinseek> --work ${TWINCHECK_WORK} --banner-file ${TWINCHECK_BANNER})
set_tests_properties(twincheck.progress PROPERTIES LABELS twincheck TIMEOUT 900)
