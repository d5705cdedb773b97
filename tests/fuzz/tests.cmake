# The FAT fuzz target, built with clang under ASan and UBSan and run for a
# few thousand inputs: a smoke run that keeps it building and running, not a
# search for faults (README: Fuzzing the FAT reader). The target is
# sanitized itself, so the sanitizer build does not run it again.
if(NOT SANITIZE)
  add_test(NAME fuzz_fat_smoke COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_fat_fuzz.sh 0 -runs=3000)
  set_tests_properties(fuzz_fat_smoke PROPERTIES LABELS fuzz TIMEOUT 300)
endif()
