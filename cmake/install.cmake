# `make install` (cmake --install): the Linux programs, their manual pages,
# the users' README and LICENSE, and the DOS programs for users who carry
# them to a DOS machine. Nothing else: the test programs stay in the build.
# The programs are those of dist/programs.txt, the packages' one list.
set(PACKAGE_NAME twinseek)
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/programs.txt PROGRAMS REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/programs.txt)
set(DOS_PROGRAM_FILES)
foreach(program ${PROGRAMS})
  string(TOUPPER ${program} name)
  string(SUBSTRING ${name} 0 8 name)
  list(APPEND DOS_PROGRAM_FILES ${DOS_DIR}/${name}.EXE)
  install(FILES ${CMAKE_SOURCE_DIR}/man/${program}.1 DESTINATION share/man/man1)
endforeach()
install(TARGETS ${PROGRAMS} RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/dist/README ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/${PACKAGE_NAME})
install(FILES ${DOS_PROGRAM_FILES} DESTINATION share/${PACKAGE_NAME}/dos)
# Last, the list of what the rules above installed, one path a line below the
# prefix, this list's own included: `make uninstall` reads it, so it works
# without the build tree.
set(INSTALLED_LIST share/${PACKAGE_NAME}/installed.txt)
install(CODE "
  set(top \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(names \"${INSTALLED_LIST}\n\")
  foreach(file \${CMAKE_INSTALL_MANIFEST_FILES})
    if(NOT IS_ABSOLUTE \"\${file}\")
      continue()
    endif()
    string(FIND \"\${file}\" \"\${top}/\" at)
    if(NOT at EQUAL 0)
      set(file \"\$ENV{DESTDIR}\${file}\")
    endif()
    file(RELATIVE_PATH name \"\${top}\" \"\${file}\")
    string(APPEND names \"\${name}\n\")
  endforeach()
  message(STATUS \"Installing: \${top}/${INSTALLED_LIST}\")
  file(WRITE \"\${top}/${INSTALLED_LIST}\" \"\${names}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${top}/${INSTALLED_LIST}\")
")

# `make dist`: the packages of a release in build/dist, made from what the
# rules above install (dist/make_dist.py).
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_target(dist
  COMMAND python3 ${CMAKE_SOURCE_DIR}/dist/make_dist.py --source ${CMAKE_SOURCE_DIR}
          --build ${CMAKE_BINARY_DIR} --out ${DIST_DIR} --work ${CMAKE_BINARY_DIR}/dist-stage
  COMMENT "Making the packages in ${DIST_DIR}"
  VERBATIM)
add_dependencies(dist ${PROGRAMS} dos)
if(TARGET windows)
  add_dependencies(dist windows)
endif()
