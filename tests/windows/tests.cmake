# The Windows programs under wine: real drives, console, BLINKUP's cursor.
if(TARGET windows)
  add_test(NAME windows.programs
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/windows_test.py --windows ${WINDOWS_DIR}
            --linux $<TARGET_FILE_DIR:twinseek> --work ${CMAKE_BINARY_DIR}/tests/windows)
  set_tests_properties(windows.programs PROPERTIES LABELS windows TIMEOUT 600)
endif()
