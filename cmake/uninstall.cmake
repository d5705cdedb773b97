# `make uninstall`: cmake -DBUILD=build -DPREFIX=/usr/local -P uninstall.cmake,
# with DESTDIR in the environment as for the install. Removes every file that
# `cmake --install BUILD --prefix PREFIX` installs, listed by an install into
# a scratch folder (so the list is what the rules install, not what a
# manifest left by another install says), then the folders of its own that
# are left empty; bin/, share/man/man1/ and share/doc/ stay.
get_filename_component(scratch ${BUILD}/uninstall-list ABSOLUTE)
file(REMOVE_RECURSE ${scratch})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${scratch} ${CMAKE_COMMAND} --install ${BUILD}
                        --prefix /prefix
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list what ${BUILD} installs")
endif()
set(top "$ENV{DESTDIR}${PREFIX}")
file(GLOB_RECURSE files RELATIVE ${scratch}/prefix ${scratch}/prefix/*)
foreach(file ${files})
  if(EXISTS "${top}/${file}" OR IS_SYMLINK "${top}/${file}")
    message(STATUS "Removing ${top}/${file}")
    file(REMOVE "${top}/${file}")
  endif()
endforeach()
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${scratch}/prefix ${scratch}/prefix/*)
list(REMOVE_ITEM folders ${files} bin share share/man share/man/man1 share/doc)
# The deepest first, so a folder's subfolders are gone before it.
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  file(GLOB left "${top}/${folder}/*")
  if(IS_DIRECTORY "${top}/${folder}" AND NOT left)
    file(REMOVE_RECURSE "${top}/${folder}")
  endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
