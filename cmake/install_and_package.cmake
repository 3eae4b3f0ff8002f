# SPDX-License-Identifier: MIT
# Installation and the Debian package. Included at the end of the top-level
# CMakeLists.txt, once every executable is defined.
#
#   bin/                    dacfg and dacfg-tool, stripped, without .comment
#   share/man/man1/         dacfg.1.gz and dacfg-tool.1.gz
#   share/doc/dacfg/        README.md, copyright, changelog.gz (packaging/)
#   share/lintian/overrides/dacfg   (packaging/lintian-overrides)
#   share/bash-completion/completions/  dacfg and dacfg-tool (completion/)
#   share/dacfg/            dacfg.schema.json (src/tool/)
#
# `cmake --install BUILD` strips by default (DACFG_INSTALL_STRIP); configure
# with -DDACFG_INSTALL_STRIP=OFF to install the binaries with their symbols.
# `cpack -G DEB` in the build directory makes the package.
include(GNUInstallDirs)

option(DACFG_INSTALL_STRIP "Strip the executables when installing" ON)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(DACFG_INSTALL_STRIP)
  # The same switch as `cmake --install --strip`, read by every install(TARGETS)
  # rule below it in the generated install script.
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

install(TARGETS dacfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(DACFG_INSTALLED_PROGRAMS dacfg)

# The manual pages, compressed as Debian ships them (gzip -n: no name or
# time stamp, so the same source gives the same bytes).
find_program(DACFG_GZIP gzip REQUIRED)
set(DACFG_MANUALS dacfg)
if(TARGET dacfg-tool)
  install(TARGETS dacfg-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND DACFG_MANUALS dacfg-tool)
  list(APPEND DACFG_INSTALLED_PROGRAMS dacfg-tool)
endif()
if(DACFG_INSTALL_STRIP)
  # strip keeps the compiler's version notes (.comment, .note), which a
  # program does not need; Debian's packaging tools drop them too.
  find_program(DACFG_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
  foreach(program ${DACFG_INSTALLED_PROGRAMS})
    install(CODE "execute_process(COMMAND \"${DACFG_OBJCOPY}\" --remove-section=.comment
      --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()
set(DACFG_MANUAL_FILES)
foreach(page ${DACFG_MANUALS})
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${DACFG_GZIP} -9 -n -c ${source} > ${packed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}.1"
    VERBATIM)
  list(APPEND DACFG_MANUAL_FILES ${packed})
endforeach()
add_custom_target(dacfg_manuals ALL DEPENDS ${DACFG_MANUAL_FILES})
install(FILES ${DACFG_MANUAL_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The JSON Schema of dacfg-tool's export and import document, for editors
# and CI jobs (the tool prints the same with `dacfg-tool schema`).
install(FILES ${DACFG_SCHEMA_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/dacfg)
# Found by bash-completion when a command is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/completion/dacfg ${PROJECT_SOURCE_DIR}/completion/dacfg-tool
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The changelog (Debian's format, packaging/changelog): its latest entry must
# be the project's version, and its trailer names the package's maintainer.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog DACFG_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT DACFG_CHANGELOG_TOP MATCHES "^dacfg \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry ('${DACFG_CHANGELOG_TOP}') is not "
    "version ${PROJECT_VERSION} of project() in CMakeLists.txt: add an entry for it")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog DACFG_CHANGELOG_TRAILER
  REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" DACFG_CHANGELOG_MAINTAINER "${DACFG_CHANGELOG_TRAILER}")
set(DACFG_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${DACFG_CHANGELOG_GZ}
  COMMAND ${DACFG_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${DACFG_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(dacfg_changelog ALL DEPENDS ${DACFG_CHANGELOG_GZ})
install(FILES ${DACFG_CHANGELOG_GZ} ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dacfg)

# The Debian package.
# -DDACFG_PACKAGE_MAINTAINER="Name <address>" gives another.
if(NOT DACFG_PACKAGE_MAINTAINER)
  set(DACFG_PACKAGE_MAINTAINER "${DACFG_CHANGELOG_MAINTAINER}")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dacfg)
set(CPACK_PACKAGE_VENDOR "dacfg developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DACFG_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up utility of the Dial-Atlas BBS door")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "dacfg edits the configuration files of the Dial-Atlas BBS door on a full\n"
  "80 x 25 colour text screen: the site record in DA.CFG (BBS name, SysOp name,\n"
  "upload toggle) and the node records in Node.cfg (drop file and the X-, Y- and\n"
  "Z-modem transfer command lines of each node 1 to 255), and shows the door's\n"
  "documentation.")
if(TARGET dacfg-tool)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
    "\ndacfg-tool shows, checks, exports to JSON, imports and sets the same\n"
    "records from the command line.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DACFG_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies (libc, ncurses) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
