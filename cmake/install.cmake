# Installation and the Debian package. Read at the end of the top CMakeLists.txt (deferred), so
# that every program's target is known here, scl90-score included once it is built.
include(GNUInstallDirs)

# The manual pages: the version stamped in from the project, compressed as Debian ships them
# (gzip -9n: best compression, no name or time stamp, so equal sources give equal bytes).
find_program(SCL90_GZIP gzip REQUIRED)
# Both pages are made (the tests check both); a page is compressed and installed with its program.
foreach(page scl90 scl90-score scl90-form)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
endforeach()
set(SCL90_MAN_PAGES scl90)
foreach(program scl90-score scl90-form)
  if(TARGET ${program})
    list(APPEND SCL90_MAN_PAGES ${program})
  endif()
endforeach()
set(SCL90_MAN_OUTPUTS)
foreach(page ${SCL90_MAN_PAGES})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${SCL90_GZIP} -9nc ${CMAKE_BINARY_DIR}/man/${page}.1 > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND SCL90_MAN_OUTPUTS ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${SCL90_MAN_OUTPUTS})

install(TARGETS scl90 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program scl90-score scl90-form)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${SCL90_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian changelog, compressed as Debian ships it; a test holds its newest entry against the
# project version.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${SCL90_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)

# The documentation: the README, the licence in Debian's machine-readable form, and the
# made-up example norms file of scl90-score where the tree has one.
set(SCL90_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/scl90)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${SCL90_DOC_DIR})
# The notes that the README links (docs/*.md) and their pictures, in docs/ beside it, so that
# the README's links hold in the installed copy too.
file(GLOB SCL90_DOC_NOTES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png
     ${CMAKE_SOURCE_DIR}/docs/*example*.txt ${CMAKE_SOURCE_DIR}/docs/*.service)
install(FILES ${SCL90_DOC_NOTES} DESTINATION ${SCL90_DOC_DIR}/docs)
# The made-up files that the README's commands name, in examples/ beside it, as Debian keeps a
# package's examples (file by file, so that the list of installed files holds files only).
file(GLOB SCL90_EXAMPLES CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/examples/*)
file(GLOB SCL90_EXAMPLE_VISITS CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/examples/visits/*)
list(FILTER SCL90_EXAMPLES EXCLUDE REGEX "/[.][^/]*$")
install(FILES ${SCL90_EXAMPLES} DESTINATION ${SCL90_DOC_DIR}/examples)
install(FILES ${SCL90_EXAMPLE_VISITS} DESTINATION ${SCL90_DOC_DIR}/examples/visits)
file(GLOB SCL90_EXAMPLE_NORMS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/*example*.csv
  ${CMAKE_SOURCE_DIR}/examples/*example*.csv
  ${CMAKE_SOURCE_DIR}/doc/*example*.csv
  ${CMAKE_SOURCE_DIR}/docs/*example*.csv
  ${CMAKE_SOURCE_DIR}/data/*example*.csv
  ${CMAKE_SOURCE_DIR}/norms/*example*.csv
  ${CMAKE_SOURCE_DIR}/src/batch/*example*.csv)
list(REMOVE_DUPLICATES SCL90_EXAMPLE_NORMS)
foreach(example ${SCL90_EXAMPLE_NORMS})
  if(EXISTS ${example})
    install(FILES ${example} DESTINATION ${SCL90_DOC_DIR})
  endif()
endforeach()

# The Debian package: `make package` (cpack -G DEB in the build folder).
set(SCL90_MAINTAINER "SCL-90 program maintainers <scl90-maintainers@clinic.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scl90)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The scl90 developers")
set(CPACK_PACKAGE_CONTACT ${SCL90_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive scoring program for the SCL-90 symptom checklist")
set(CPACK_PACKAGE_DESCRIPTION
  "A text-mode program for clinics: a clinician types one subject's answers
to the 90 items of the SCL-90 checklist (0 to 4) at the keyboard, saves
them to a small text file named after a patient code, and sees the nine
subscales' answered counts, totals and means on the screen and, when
asked, on the printer (lp).")
if(TARGET scl90-score)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The companion scl90-score scores saved answers in bulk, with the global
indices, and writes them as CSV, JSON or a printable HTML report.")
endif()
if(TARGET scl90-form)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The form server scl90-form lets patients answer on a tablet in the
clinic's network and writes their answers as the same response files.")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SCL90_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS cups-client)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
