# `make install` (cmake --install): the two Linux programs, their manual pages,
# the README and LICENSE, and the DOS programs for users who carry them to a
# DOS machine. Nothing else: the test programs stay in the build.
install(TARGETS twinseek blinkup RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/man/twinseek.1 ${CMAKE_SOURCE_DIR}/man/blinkup.1
        DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/twinseek)
install(FILES ${DOS_DIR}/TWINSEEK.EXE ${DOS_DIR}/BLINKUP.EXE DESTINATION share/twinseek/dos)

# `make dist`: the packages of a release in build/dist, made from what the
# rules above install (dist/make_dist.py).
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_target(dist
  COMMAND python3 ${CMAKE_SOURCE_DIR}/dist/make_dist.py --source ${CMAKE_SOURCE_DIR}
          --build ${CMAKE_BINARY_DIR} --out ${DIST_DIR} --work ${CMAKE_BINARY_DIR}/dist-stage
  COMMENT "Making the packages in ${DIST_DIR}"
  VERBATIM)
add_dependencies(dist twinseek blinkup dos)
if(TARGET windows)
  add_dependencies(dist windows)
endif()
