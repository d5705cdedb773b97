# TWINSEEK as a user runs it: one ctest test per row of cases.txt.
set(TWINSEEK_CASES ${CMAKE_CURRENT_LIST_DIR}/cases.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TWINSEEK_CASES})
set(TWINSEEK_WORK ${CMAKE_BINARY_DIR}/tests/twinseek)
file(MAKE_DIRECTORY ${TWINSEEK_WORK})
# The banner of this build, for the expected outputs.
file(WRITE ${TWINSEEK_WORK}/banner.txt
  "CREDIT_TEXT=${CREDIT_TEXT}\nAUTHOR_LETTERS=${AUTHOR_LETTERS}\nAFFILIATION_LINE=${AFFILIATION_LINE}\n"
  "CONTACT_EMAIL=${CONTACT_EMAIL}\nCONTACT_WEB_ADDRESS=${CONTACT_WEB_ADDRESS}\n")
execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_cases.py --list
  OUTPUT_VARIABLE twinseek_names RESULT_VARIABLE twinseek_listed)
if(NOT twinseek_listed EQUAL 0)
  message(FATAL_ERROR "tests/twinseek/cases.txt cannot be read")
endif()
string(REGEX REPLACE "\n$" "" twinseek_names "${twinseek_names}")
string(REPLACE "\n" ";" twinseek_names "${twinseek_names}")
foreach(name ${twinseek_names})
  add_test(NAME twinseek.${name}
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/run_cases.py
            --binary $<TARGET_FILE:twinseek> --work ${TWINSEEK_WORK}
            --banner-file ${TWINSEEK_WORK}/banner.txt ${name})
  set_tests_properties(twinseek.${name} PROPERTIES LABELS twinseek TIMEOUT 900)
endforeach()

# Cross-linked directories: memory stays bounded by the directories.
set(crosslink_build)
if(SANITIZE)
  set(crosslink_build --sanitized)
endif()
add_test(NAME twinseek_crosslink
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/crosslink_test.py --binary $<TARGET_FILE:twinseek>
          --work ${TWINSEEK_WORK} ${crosslink_build})
set_tests_properties(twinseek_crosslink PROPERTIES LABELS twinseek TIMEOUT 300)
