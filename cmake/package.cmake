# Included by the top CMakeLists.txt, after the targets and the sample.
# cmake --install build --prefix P: both commands, their man pages, their
# completions for bash, the sample packed and as plain text
# (vespik-file pack of the one gives the other), the license and the
# changelog.
install(TARGETS vespik vespik-file RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where bash-completion looks for the completion of a command, by its name.
foreach(command vespik vespik-file)
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${command}.bash RENAME ${command}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
if(VESPIK_HAVE_SAMPLE)
  install(FILES ${VESPIK_SAMPLE} ${VESPIK_SAMPLE_TEXT} DESTINATION ${CMAKE_INSTALL_DATADIR}/vespik)
endif()

# The license as a machine-readable copyright file, read from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line followed by the license text")
endif()
set(copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
file(CONFIGURE OUTPUT copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @copyright_holders@
License: ISC
@license_text@
")

# Newest entry first; a new version adds its entry on top.
file(CONFIGURE OUTPUT changelog @ONLY CONTENT
"vespik (@PROJECT_VERSION@) unstable; urgency=medium

  * First release: vespik and vespik-file with their man pages, and a sample
    collection, packed and as plain text.

 -- vespik maintainers <maintainers@vespik.invalid>  Tue, 22 Dec 2026 00:00:00 +0000
")

# At install time: the man pages made once more for the prefix of this
# install (--prefix or cpack's may differ from the configured one), then they
# and the changelog compressed as Debian wants them (gzip -9n: no name, no
# time stamp, so the same sources give the same package).
set(staging ${PROJECT_BINARY_DIR}/install-staging)
install(CODE "set(vespik_source_dir [[${PROJECT_SOURCE_DIR}]])
set(vespik_binary_dir [[${PROJECT_BINARY_DIR}]])
set(vespik_staging [[${staging}]])
set(vespik_datadir [[${CMAKE_INSTALL_DATADIR}]])
set(vespik_man_pages ${VESPIK_MAN_PAGES})
set(PROJECT_VERSION ${PROJECT_VERSION})")
install(CODE [[
if(IS_ABSOLUTE "${vespik_datadir}")
  set(datadir "${vespik_datadir}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${vespik_datadir}")
endif()
set(VESPIK_SAMPLE_DIR "${datadir}/vespik")
set(VESPIK_COMPLETION_DIR "${datadir}/bash-completion/completions")
foreach(page IN LISTS vespik_man_pages)
  configure_file("${vespik_source_dir}/man/${page}.in" "${vespik_staging}/${page}" @ONLY)
endforeach()
configure_file("${vespik_binary_dir}/changelog" "${vespik_staging}/changelog" COPYONLY)
foreach(name IN LISTS vespik_man_pages ITEMS changelog)
  execute_process(COMMAND gzip -9nf "${vespik_staging}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
]])
set(staged_pages ${VESPIK_MAN_PAGES})
list(TRANSFORM staged_pages PREPEND ${staging}/)
list(TRANSFORM staged_pages APPEND .gz)
install(FILES ${staged_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${staging}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB in the build directory makes a Debian package of the same files.
set(CPACK_PACKAGE_NAME vespik)
set(CPACK_PACKAGE_VENDOR "vespik")
set(CPACK_PACKAGE_CONTACT "vespik maintainers <maintainers@vespik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prints randomly chosen sayings from a compressed file")
# Lines as they stand in the package's description (at most 80 columns).
set(CPACK_PACKAGE_DESCRIPTION "vespik prints randomly chosen sayings from VESPIK.CMP, a compressed
sayings file in the current directory; vespik-file makes such files from
plain text, expands them and checks them. A sample collection comes with
them, packed and as plain text.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# misc, with the commands in bin/ and their pages in man section 1: neither
# is a game (vespik-file is a utility), and bin/ is where the README, the
# tests and users' scripts expect the commands.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
