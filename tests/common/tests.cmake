# The console library, with a capturing console and a set clock linked in.
add_executable(library_test ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp ${CMAKE_CURRENT_LIST_DIR}/capture.cpp
               $<TARGET_OBJECTS:common>)
target_include_directories(library_test PRIVATE ${CMAKE_SOURCE_DIR} ${BANNER_DIR})
add_test(NAME library COMMAND library_test)

# The host runtime, through a probe program.
add_executable(probe ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_link_libraries(probe PRIVATE common host_runtime host_no_drives host_no_help)
add_test(NAME runtime COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/runtime_test.py $<TARGET_FILE:probe>
                              $<TARGET_FILE:twinseek> $<TARGET_FILE:blinkup>)

# DOS_HEAP_BYTES: digits from 0 to 250000, or a line on standard error and status 2.
add_test(NAME heap_environment
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/heap_env_test.py --probe $<TARGET_FILE:probe>
                 --twinseek $<TARGET_FILE:twinseek> --blinkup $<TARGET_FILE:blinkup>)

# A banner setting of the wrong form stops the build with its message.
add_test(NAME banner_settings
         COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/banner_settings_test
                 -P ${CMAKE_CURRENT_LIST_DIR}/banner_settings_test.cmake)

# --help and --version, each the whole command line.
add_test(NAME linux_options
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/linux_options_test.py $<TARGET_FILE:twinseek> $<TARGET_FILE:blinkup>
                 $<TARGET_FILE:twincheck>)

# The default banner settings fit the screen (a setting of the user's may not).
if(BANNER_DEFAULTS)
  add_test(NAME banner_width
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/banner_width.py $<TARGET_FILE:twinseek> $<TARGET_FILE:blinkup>
                   $<TARGET_FILE:twincheck>)
endif()

# Code page 437 shown as its characters on a UTF-8 terminal, bytes unchanged elsewhere.
add_test(NAME code_page
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/code_page_test.py $<TARGET_FILE:twinseek> $<TARGET_FILE:blinkup>
                 $<TARGET_FILE:probe>)

# A folder or disk image named where a drive belongs: one line on how to map it.
add_test(NAME drive_hints
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/hint_test.py ${CMAKE_SOURCE_DIR}/tests/images/mkimage.py
                 $<TARGET_FILE:twinseek> $<TARGET_FILE:twincheck> $<TARGET_FILE:blinkup>)
