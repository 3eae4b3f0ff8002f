# SPDX-License-Identifier: MIT
# Installation. Included at the end of the top-level CMakeLists.txt, once
# every executable is defined.
#
#   bin/                    dacfg and dacfg-tool, stripped, without .comment
#   share/man/man1/         dacfg.1.gz and dacfg-tool.1.gz
#   share/doc/dacfg/        README.md, LICENSE, and the README's pictures
#                           (docs/images/, where its links look)
#   share/doc/dacfg/examples/  docs/examples/, dacfg-door.sh executable; a link
#                              docs/examples to it, for the README's links
#   share/bash-completion/completions/  dacfg and dacfg-tool (completion/)
#   share/dacfg/            dacfg.schema.json (src/tool/)
#
# `cmake --install BUILD` strips by default (DACFG_INSTALL_STRIP); configure
# with -DDACFG_INSTALL_STRIP=OFF to install the binaries with their symbols.
# The Debian package (debian/) installs with both options off: its tools
# strip the programs into the -dbgsym package and install the licence as
# the copyright file, with the changelog and the lintian overrides.
include(GNUInstallDirs)

option(DACFG_INSTALL_STRIP "Strip the executables when installing" ON)
option(DACFG_INSTALL_LICENSE "Install LICENSE beside the README" ON)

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
  # strip keeps the compiler's version string (.comment), which a program
  # does not need; Debian's packaging tools drop it too. The .note.* sections
  # (the build ID among them) stay.
  find_program(DACFG_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
  foreach(program ${DACFG_INSTALLED_PROGRAMS})
    install(CODE "execute_process(COMMAND \"${DACFG_OBJCOPY}\" --remove-section=.comment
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
file(GLOB DACFG_README_PICTURES ${PROJECT_SOURCE_DIR}/docs/images/*.png)
install(FILES ${DACFG_README_PICTURES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/images)
# A door's sample drop files, launcher and how to try it (docs/examples/);
# the launcher executable, as it is in the tree (dh_fixperms leaves the
# modes of examples/ as they are installed).
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/README.md
  ${PROJECT_SOURCE_DIR}/docs/examples/DOOR32.SYS ${PROJECT_SOURCE_DIR}/docs/examples/DOOR.SYS
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/docs/examples/dacfg-door.sh
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The README links to docs/examples/ as in the tree: a relative link there
# to examples/, where Debian keeps a package's examples.
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/docs\")
  file(CREATE_LINK ../examples \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/docs/examples\" SYMBOLIC)")
if(DACFG_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The JSON Schema of dacfg-tool's export and import document, for editors
# and CI jobs (the tool prints the same with `dacfg-tool schema`).
install(FILES ${DACFG_SCHEMA_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/dacfg)
# Found by bash-completion when a command is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/completion/dacfg ${PROJECT_SOURCE_DIR}/completion/dacfg-tool
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
