# The five banner texts are settings of the build. The defaults name nobody,
# and with them every line of a banner fits a DOS screen's 79 columns (the
# test banner_width checks it).
set(CREDIT_TEXT_DEFAULT ", written in 1996 by Dr")
set(AUTHOR_LETTERS_DEFAULT "Ann Onymus")
set(AFFILIATION_LINE_DEFAULT "Department of Old Machines, Example University, Nowhere Land")
set(CONTACT_EMAIL_DEFAULT "ann@example.invalid")
set(CONTACT_WEB_ADDRESS_DEFAULT "example.invalid")
set(CREDIT_TEXT "${CREDIT_TEXT_DEFAULT}" CACHE STRING "Banner credit: exactly 23 characters, starting with a comma and a blank")
set(AUTHOR_LETTERS "${AUTHOR_LETTERS_DEFAULT}" CACHE STRING "Author's name: exactly 10 characters")
set(AFFILIATION_LINE "${AFFILIATION_LINE_DEFAULT}" CACHE STRING "Second banner line")
set(CONTACT_EMAIL "${CONTACT_EMAIL_DEFAULT}" CACHE STRING "Contact e-mail address")
set(CONTACT_WEB_ADDRESS "${CONTACT_WEB_ADDRESS_DEFAULT}" CACHE STRING "Contact web address")

set(BANNER_DEFAULTS ON)
foreach(name CREDIT_TEXT AUTHOR_LETTERS AFFILIATION_LINE CONTACT_EMAIL CONTACT_WEB_ADDRESS)
  if(NOT "${${name}}" STREQUAL "${${name}_DEFAULT}")
    set(BANNER_DEFAULTS OFF)
  endif()
endforeach()

function(c_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

c_literal(CREDIT_TEXT_C "${CREDIT_TEXT}")
c_literal(AUTHOR_LETTERS_C "${AUTHOR_LETTERS}")
c_literal(AFFILIATION_LINE_C "${AFFILIATION_LINE}")
c_literal(CONTACT_EMAIL_C "${CONTACT_EMAIL}")
c_literal(CONTACT_WEB_ADDRESS_C "${CONTACT_WEB_ADDRESS}")

set(BANNER_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../common/banner_settings.h.in ${BANNER_DIR}/banner_settings.h @ONLY)
