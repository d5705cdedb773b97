# Shipping: the manual pages render without a warning, `make install` installs
# exactly install.list, the README's size figures hold, and `make dist` makes
# packages that DOS, FreeDOS and Debian take.
foreach(page twinseek twincheck blinkup)
  add_test(NAME man_${page} COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/lint_man.py ${CMAKE_SOURCE_DIR}/man/${page}.1)
endforeach()

add_test(NAME install_tree
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/install_test.py --build ${CMAKE_BINARY_DIR}
                 --source ${CMAKE_SOURCE_DIR} --dos ${DOS_DIR} --work ${CMAKE_BINARY_DIR}/tests/install)
# cmake --install writes its manifest into the build folder.
set_tests_properties(install_tree PROPERTIES RESOURCE_LOCK cmake_install)

# README's first steps, followed as written on a folder with copies.
add_test(NAME readme_first_steps
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/first_steps.py --build ${CMAKE_BINARY_DIR})

add_test(NAME readme_sizes
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/readme_sizes.py ${CMAKE_SOURCE_DIR}/docs/dos.md
                 ${DOS_DIR}/TWINSEEK.EXE ${DOS_DIR}/TWINCHEC.EXE ${DOS_DIR}/BLINKUP.EXE)

add_test(NAME readme_links COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/readme_links.py ${CMAKE_SOURCE_DIR})

# Packages are made from the plain build only.
if(NOT SANITIZE)
  add_test(NAME dist_make COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target dist)
  set_tests_properties(dist_make PROPERTIES FIXTURES_SETUP dist RESOURCE_LOCK cmake_install)
  set(windows_built)
  if(TARGET windows)
    set(windows_built --windows-built)
  endif()
  foreach(check dos_zip freedos_zip deb lintian source version fat_copy)
    add_test(NAME dist_${check}
             COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_dist.py --dist ${CMAKE_BINARY_DIR}/dist
                     --source ${CMAKE_SOURCE_DIR} --dos ${DOS_DIR} --host $<TARGET_FILE_DIR:twinseek>
                     --work ${CMAKE_BINARY_DIR}/tests/dist ${windows_built} ${check})
    set_tests_properties(dist_${check} PROPERTIES FIXTURES_REQUIRED dist)
  endforeach()
  set(windows_twice)
  if(TARGET windows)
    set(windows_twice --windows)
  endif()
  add_test(NAME dist_reproducible
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/reproducible_test.py --source ${CMAKE_SOURCE_DIR}
                   --build ${CMAKE_BINARY_DIR} --work ${CMAKE_BINARY_DIR}/tests/dist-reproducible ${windows_twice})
  set_tests_properties(dist_reproducible PROPERTIES FIXTURES_REQUIRED dist RESOURCE_LOCK cmake_install TIMEOUT 900)
  if(TARGET windows)
    add_test(NAME dist_windows_zip
             COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_dist.py --dist ${CMAKE_BINARY_DIR}/dist
                     --source ${CMAKE_SOURCE_DIR} --dos ${DOS_DIR} --host $<TARGET_FILE_DIR:twinseek>
                     --windows ${WINDOWS_DIR} --work ${CMAKE_BINARY_DIR}/tests/dist windows_zip)
    set_tests_properties(dist_windows_zip PROPERTIES FIXTURES_REQUIRED dist LABELS windows)
  endif()
  # The source archive unpacked and built without git, with Debian's flags:
  # make dist and a part of make test there.
  add_test(NAME dist_tarball
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tarball_test.py --dist ${CMAKE_BINARY_DIR}/dist
                   --work ${CMAKE_BINARY_DIR}/tests/dist-tarball)
  set_tests_properties(dist_tarball PROPERTIES FIXTURES_REQUIRED dist TIMEOUT 1500)
  # The source archive unpacked and built by dpkg-buildpackage, as Debian builds it.
  add_test(NAME dist_debian_source
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/debian_build_test.py --dist ${CMAKE_BINARY_DIR}/dist
                   --source ${CMAKE_SOURCE_DIR} --dos ${DOS_DIR} --host $<TARGET_FILE_DIR:twinseek>
                   --work ${CMAKE_BINARY_DIR}/tests/dist-debian)
  set_tests_properties(dist_debian_source PROPERTIES FIXTURES_REQUIRED dist TIMEOUT 900)
  add_test(NAME dist_dosbox
           COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/dosbox_zip.py --dist ${CMAKE_BINARY_DIR}/dist
                   --build ${CMAKE_BINARY_DIR} --work ${CMAKE_BINARY_DIR}/tests/dist-dosbox)
  set_tests_properties(dist_dosbox PROPERTIES FIXTURES_REQUIRED dist LABELS dos TIMEOUT 900)
endif()
