# What is installed, and the Debian package made of it: the programs, their
# manual pages, the README, the copyright and the changelog. Nothing of the
# tests, the benchmarks or the seams.
include(GNUInstallDirs)

set(PIXTIMER_PROGRAMS pixtimer)
if(PIXTIMER_HAVE_RESULTS)
  list(APPEND PIXTIMER_PROGRAMS pixtimer-results)
endif()
install(TARGETS ${PIXTIMER_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: the version filled in, then compressed as Debian keeps them.
set(pages "")
foreach(program ${PIXTIMER_PROGRAMS})
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nkf ${page} DEPENDS ${page}
    COMMENT "Compressing the manual page of ${program}")
  list(APPEND pages ${page}.gz)
endforeach()
set(changelog ${PROJECT_BINARY_DIR}/doc/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog} COPYONLY)
add_custom_command(OUTPUT ${changelog}.gz COMMAND gzip -9nkf ${changelog} DEPENDS ${changelog})
add_custom_target(man ALL DEPENDS ${pages} ${changelog}.gz)
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The programs and their pages, all that make install needs built.
add_custom_target(programs DEPENDS ${PIXTIMER_PROGRAMS} man)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixtimer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The PIXTIMER developers")
set(CPACK_PACKAGE_CONTACT "The PIXTIMER developers <pixtimer@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timing benchmark for graphics drawing functions")
set(CPACK_PACKAGE_DESCRIPTION
  "PIXTIMER times six drawing operations of its own software VGA/SVGA
graphics library (putimage, filled ellipse, filled rectangle, setpixel,
lineto and a grab-and-put of an image strip) at 640 x 480, 800 x 600 and
1024 x 768 in 16 and 256 colours, shows its test screens in a window or in
the terminal, prints a report per mode and appends the rates to a results
log and a machine-readable run record. pixtimer-results lists, compares
with noise verdicts, exports and charts the results.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
