# Builds the banner with settings of the wrong form and requires the build to
# stop with a message that names the setting; a right form must build.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.20)
project(BannerSettings CXX)
set(CMAKE_CXX_STANDARD 17)
include(${SOURCE}/cmake/banner.cmake)
add_library(banner OBJECT ${SOURCE}/common/banner.cpp)
target_include_directories(banner PRIVATE ${SOURCE} \${BANNER_DIR})
")

function(try_settings name expect)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/${name} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${name}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
  endif()
  if(expect STREQUAL "builds")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: should build:\n${out}")
    endif()
  elseif(rc EQUAL 0 OR NOT out MATCHES "${expect}")
    message(FATAL_ERROR "${name}: should stop with '${expect}':\n${out}")
  endif()
endfunction()

try_settings(defaults builds)
try_settings(credit_short "CREDIT_TEXT must be exactly 23 characters" "-DCREDIT_TEXT=, only twenty-two char")
try_settings(credit_long "CREDIT_TEXT must be exactly 23 characters" "-DCREDIT_TEXT=, twenty-four characters")
try_settings(credit_start "CREDIT_TEXT must start with a comma and a blank" "-DCREDIT_TEXT=;  twenty-three chars..")
try_settings(author_short "AUTHOR_LETTERS must be exactly 10 characters" "-DAUTHOR_LETTERS=Nine char")
try_settings(author_long "AUTHOR_LETTERS must be exactly 10 characters" "-DAUTHOR_LETTERS=Eleven char")
try_settings(quotes builds "-DAUTHOR_LETTERS=Jo \"Q\" Doe" "-DCONTACT_EMAIL=a\\b@example.invalid")
message(STATUS "banner settings: 1 passed, 0 failed")
