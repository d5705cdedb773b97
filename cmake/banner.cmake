# The five banner texts are settings of the build. The defaults name nobody.
set(CREDIT_TEXT ", written in 1996 by Dr" CACHE STRING "Banner credit: exactly 23 characters, starting with a comma and a blank")
set(AUTHOR_LETTERS "Ann Onymus" CACHE STRING "Author's name: exactly 10 characters")
set(AFFILIATION_LINE "Department of Old Machines, Example University, Nowhere Land" CACHE STRING "Second banner line")
set(CONTACT_EMAIL "ann.onymus@example.invalid" CACHE STRING "Contact e-mail address")
set(CONTACT_WEB_ADDRESS "http://example.invalid/~onymus/" CACHE STRING "Contact web address")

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
