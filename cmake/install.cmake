# What `cmake --install build --prefix P` puts where (GNUInstallDirs): the
# program, its modules and explore mode's keyframes in a directory of their
# own, the manual page, the bash completion, the desktop entry with its icon,
# and the documents.

install(TARGETS retrace RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded with dlopen, never linked against: plain files, not executable.
set(RETRACE_MODULES retrace_video retrace_terminal)
if(RETRACE_WINDOW)
  list(APPEND RETRACE_MODULES retrace_window)
endif()
install(TARGETS ${RETRACE_MODULES} LIBRARY DESTINATION ${RETRACE_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Explore mode's keyframes, made by this build (explore/CMakeLists.txt) and
# looked up where the modules are.
if(RETRACE_WINDOW)
  install(FILES ${RETRACE_KEYFRAMES} DESTINATION ${RETRACE_MODULE_DIR})
endif()

# The manual page names the configured module directory and the completion
# file, and takes its synopsis and option list from the option table: the
# build's own tool (run/option_texts_maker.cpp) puts them in and writes the
# bash completion beside it. The page and the changelog are installed
# compressed, as manual readers and Debian expect (-n: no name or time stamp
# inside, so a rebuild gives the same bytes).
set(RETRACE_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(RETRACE_COMPLETION_FULL_PATH ${CMAKE_INSTALL_FULL_DATADIR}/bash-completion/completions/retrace)
find_program(RETRACE_GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/docs/retrace.1.in ${RETRACE_GENERATED_DIR}/retrace.1.template @ONLY)
add_custom_command(OUTPUT ${RETRACE_GENERATED_DIR}/retrace.1 ${RETRACE_GENERATED_DIR}/retrace.bash
  COMMAND retrace_option_texts ${RETRACE_GENERATED_DIR}/retrace.1.template ${RETRACE_GENERATED_DIR}/retrace.1
          ${RETRACE_GENERATED_DIR}/retrace.bash
  DEPENDS retrace_option_texts ${RETRACE_GENERATED_DIR}/retrace.1.template
  COMMENT "Writing the manual page and the bash completion from the option table" VERBATIM)
add_custom_command(OUTPUT ${RETRACE_GENERATED_DIR}/retrace.1.gz
  COMMAND ${RETRACE_GZIP} -9nkf ${RETRACE_GENERATED_DIR}/retrace.1
  DEPENDS ${RETRACE_GENERATED_DIR}/retrace.1 VERBATIM)
add_custom_command(OUTPUT ${RETRACE_GENERATED_DIR}/changelog.gz
  COMMAND ${RETRACE_GZIP} -9nkf ${RETRACE_GENERATED_DIR}/changelog
  DEPENDS ${RETRACE_GENERATED_DIR}/changelog retrace_version VERBATIM)
add_custom_target(retrace_compressed_docs ALL
  DEPENDS ${RETRACE_GENERATED_DIR}/retrace.1.gz ${RETRACE_GENERATED_DIR}/changelog.gz
          ${RETRACE_GENERATED_DIR}/retrace.bash)

install(FILES ${RETRACE_GENERATED_DIR}/retrace.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RETRACE_GENERATED_DIR}/retrace.bash DESTINATION ${RETRACE_COMPLETION_DIR} RENAME retrace)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/retrace.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/retrace.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The copyright file is the licence in Debian's machine-readable form; the
# changelog says which commit the installed program was built from.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/package/copyright
              ${RETRACE_GENERATED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The user's guide where the README's link finds it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
