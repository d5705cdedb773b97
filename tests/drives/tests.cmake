# The host drives: FAT images made by tests/images/mkimage.py and folder
# trees, read through dirlist, a small program of the drive services.
set(DRIVES_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(DRIVES_WORK ${CMAKE_BINARY_DIR}/tests/drives/work)

add_executable(dirlist ${DRIVES_TESTS}/dirlist.cpp)
target_link_libraries(dirlist PRIVATE common host_runtime host_drives host_no_help)

# The file service (platform/file.h) over the same drives.
add_executable(readfile ${DRIVES_TESTS}/readfile.cpp)
target_link_libraries(readfile PRIVATE common host_runtime host_drives host_files host_no_help)

add_test(NAME drives_fat
         COMMAND python3 ${DRIVES_TESTS}/run_cases.py --dirlist $<TARGET_FILE:dirlist> --work ${DRIVES_WORK}/fat
                 ${DRIVES_TESTS}/fat.cases)
add_test(NAME drives_fat_damaged
         COMMAND python3 ${DRIVES_TESTS}/damaged_test.py --dirlist $<TARGET_FILE:dirlist>
                 --twinseek $<TARGET_FILE:twinseek> --work ${DRIVES_WORK}/damaged)
add_test(NAME drives_folder COMMAND python3 ${DRIVES_TESTS}/folder_test.py --dirlist $<TARGET_FILE:dirlist>)
# A search for one name looks it up in an index of its directory.
add_test(NAME drives_index
         COMMAND python3 ${DRIVES_TESTS}/index_test.py --dirlist $<TARGET_FILE:dirlist>
                 --mkimage ${CMAKE_SOURCE_DIR}/tests/images/mkimage.py --work ${DRIVES_WORK}/index)
add_test(NAME drives_environment
         COMMAND python3 ${DRIVES_TESTS}/drives_env_test.py --dirlist $<TARGET_FILE:dirlist>
                 --twinseek $<TARGET_FILE:twinseek> --blinkup $<TARGET_FILE:blinkup>)
add_test(NAME drives_fat_shrinking
         COMMAND python3 ${DRIVES_TESTS}/shrink_test.py --twinseek $<TARGET_FILE:twinseek>
                 --probe $<TARGET_FILE:twinseek_probe> --work ${DRIVES_WORK}/shrink)
add_test(NAME drives_fat_mutants
         COMMAND python3 ${DRIVES_TESTS}/mutants_test.py --twinseek $<TARGET_FILE:twinseek> --work ${DRIVES_WORK}/mutants)
add_test(NAME drives_unreadable
         COMMAND python3 ${DRIVES_TESTS}/unreadable_test.py --twinseek $<TARGET_FILE:twinseek>
                 --twincheck $<TARGET_FILE:twincheck>)
add_test(NAME drives_files
         COMMAND python3 ${DRIVES_TESTS}/readfile_test.py --readfile $<TARGET_FILE:readfile> --work ${DRIVES_WORK}/files)
# The same through the Windows program, under wine.
if(TARGET windows)
  add_test(NAME windows.files
           COMMAND python3 ${DRIVES_TESTS}/readfile_test.py --readfile ${WINDOWS_DIR}/tests/readfile.exe --wine
                   --work ${CMAKE_BINARY_DIR}/tests/windows/files)
  set_tests_properties(windows.files PROPERTIES LABELS windows TIMEOUT 600)
endif()

# A folder inside a disk image as a drive (IMAGE:\DIR), against the folder
# copied out with mtools.
add_test(NAME drives_image_folder
         COMMAND python3 ${DRIVES_TESTS}/image_folder_test.py --twinseek $<TARGET_FILE:twinseek>
                 --twincheck $<TARGET_FILE:twincheck> --mkimage ${CMAKE_SOURCE_DIR}/tests/images/mkimage.py
                 --work ${DRIVES_WORK}/image_folder)
