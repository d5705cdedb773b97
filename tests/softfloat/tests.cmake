# The DOS build's double arithmetic, compiled for the host and compared with
# the host's own.
add_executable(soft_float_test ${CMAKE_CURRENT_LIST_DIR}/soft_float_test.cpp
               ${CMAKE_SOURCE_DIR}/platform/dos/soft_float.cpp ${CMAKE_SOURCE_DIR}/platform/dos/soft_float_calls.cpp)
target_include_directories(soft_float_test PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(soft_float_test PRIVATE ${SHARED_FLAGS} -Werror)
add_test(NAME soft_float COMMAND soft_float_test)
