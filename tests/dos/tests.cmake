# The DOS executables run in DOSBox on the same FAT images as the host tests,
# and must give the host build's output and exit status.
add_dos_program(CURSOR 4096 ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp)
