# BLINKUP: the real binary from its command lines; the same program linked with
# a recording video service; the number conversion; the terminal controls.
set(BLINKUP_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(BLINKUP_BANNER --credit "${CREDIT_TEXT}" --author "${AUTHOR_LETTERS}" --affiliation "${AFFILIATION_LINE}"
    --email "${CONTACT_EMAIL}" --web "${CONTACT_WEB_ADDRESS}")

add_test(NAME blinkup_output
         COMMAND python3 ${BLINKUP_TESTS}/run_cases.py $<TARGET_FILE:blinkup> ${BLINKUP_TESTS}/cases.txt
                 ${BLINKUP_BANNER})

add_executable(blinkup_recorded ${BLINKUP_TESTS}/record_video.cpp)
target_include_directories(blinkup_recorded PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(blinkup_recorded PRIVATE blinkup_objects common host_no_drives host_runtime host_blinkup_help)
add_test(NAME blinkup_video_registers
         COMMAND python3 ${BLINKUP_TESTS}/run_cases.py $<TARGET_FILE:blinkup_recorded> ${BLINKUP_TESTS}/cases.txt
                 --registers ${BLINKUP_BANNER})

add_executable(blinkup_number_test ${BLINKUP_TESTS}/number_test.cpp ${CMAKE_SOURCE_DIR}/blinkup/number.cpp)
target_include_directories(blinkup_number_test PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME blinkup_number COMMAND blinkup_number_test)

add_executable(blinkup_video_probe ${BLINKUP_TESTS}/video_probe.cpp)
target_link_libraries(blinkup_video_probe PRIVATE host_video)
add_test(NAME blinkup_terminal
         COMMAND python3 ${BLINKUP_TESTS}/terminal.py $<TARGET_FILE:blinkup> $<TARGET_FILE:blinkup_video_probe>)
add_test(NAME blinkup_no_terminal COMMAND python3 ${BLINKUP_TESTS}/terminal.py $<TARGET_FILE:blinkup> --none)
