# Run by cpack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS,
# cmake/package.cmake): the package's relations, worked out by dpkg-shlibdeps
# from the binaries it holds.
#   Depends     the libraries the program itself links
#   Recommends  those only its modules link (SDL2 for the window, FFmpeg for
#               video, libsixel for the terminal): without them the program still renders the raw
#               stream and PNG files, and says in one line what is missing
#               when asked for a window or a video
# dpkg-shlibdeps fills both fields in one run (-d names the field for the
# binaries after it) and leaves out of Recommends what Depends already has.

find_program(shlibdeps_program dpkg-shlibdeps)
if(NOT shlibdeps_program)
  message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian package dpkg-dev)")
endif()

set(staged "${CPACK_TEMPORARY_DIRECTORY}")
set(program "${staged}${CPACK_RETRACE_PROGRAM}")
file(GLOB modules "${staged}${CPACK_RETRACE_MODULE_DIR}/*.so")
if(NOT EXISTS "${program}" OR NOT modules)
  message(FATAL_ERROR "the program or its modules are not among the staged files in ${staged}")
endif()

# dpkg-shlibdeps runs in a package's source directory (debian/control) over
# binaries staged in the package's directory (DEBIAN/), as CPack itself
# arranges for its own run; both go again before the package is made.
file(WRITE "${staged}/debian/control" "")
file(MAKE_DIRECTORY "${staged}/DEBIAN")
# --warnings=2: the window module uses the show's routines from the program
# that loads it, which dpkg-shlibdeps would report symbol by symbol as
# found in no library.
execute_process(COMMAND ${shlibdeps_program} -O --warnings=2 -dDepends -e ${program} -dRecommends -e ${modules}
                WORKING_DIRECTORY "${staged}"
                OUTPUT_VARIABLE substvars ERROR_VARIABLE problems RESULT_VARIABLE status)
file(REMOVE_RECURSE "${staged}/debian" "${staged}/DEBIAN")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed:\n${problems}")
endif()
# This dpkg-shlibdeps loses track of the binary's name before it checks
# where the binary is staged, and so says this of every binary it reads.
string(REGEX REPLACE "[^\n]*binaries to analyze should already be installed in their package's directory\n?" ""
       problems "${problems}")
if(problems)
  message(WARNING "dpkg-shlibdeps:\n${problems}")
endif()

set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "")
if(substvars MATCHES "shlibs:Depends=([^\n]*)")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
if(substvars MATCHES "shlibs:Recommends=([^\n]*)")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
endif()
if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies for ${program}:\n${substvars}")
endif()
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
