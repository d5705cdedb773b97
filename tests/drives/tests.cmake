# The host drives: FAT images made by tests/images/mkimage.py and folder
# trees, read through dirlist, a small program of the drive services.
add_executable(dirlist ${CMAKE_CURRENT_LIST_DIR}/dirlist.cpp)
target_link_libraries(dirlist PRIVATE common host_runtime host_drives)
set_target_properties(dirlist PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/drives)
