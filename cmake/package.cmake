# The Debian package, made by CPack's DEB generator from the install rules
# (scripts/package). Two parts are settled only when cpack runs:
#   package/cpack_options.cmake.in   the version, the one the build wrote for
#                                    `retrace --version`
#   package/dependencies.cmake       Depends and Recommends, worked out by
#                                    dpkg-shlibdeps from the staged binaries
# The package's files live under CMAKE_INSTALL_PREFIX, so a package is made
# from a build configured for /usr (the package preset).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME retrace)
set(CPACK_PACKAGE_VENDOR "The retrace developers")
set(CPACK_PACKAGE_CONTACT "${RETRACE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running 320x200 VGA show, exact to the frame")
set(CPACK_PACKAGE_DESCRIPTION "\
retrace plays a small self-running show in the VGA's 320x200 mode with 256
colours, paced by its 70 Hz retrace: a mock boot screen, flashing messages, a
Mandelbrot image under a sine warp, rotating environment-mapped objects, an
emboss lighting pass and a closing logo, about 85 seconds in all.

It plays in a window or in a terminal (24-bit colour half blocks, sixel or
the kitty graphics protocol), with video-player controls in explore mode, or
renders headless, exact to the byte, to a raw stream, PNG files or video
(lossless FFV1 or H.264).")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Worked out in package/dependencies.cmake instead: CPack's own
# dpkg-shlibdeps run makes one list of everything the package holds, and
# would make the modules' libraries hard dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

configure_file(${PROJECT_SOURCE_DIR}/package/cpack_options.cmake.in ${PROJECT_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/package/dependencies.cmake)
set(CPACK_RETRACE_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/retrace)
set(CPACK_RETRACE_MODULE_DIR ${RETRACE_MODULE_FULL_DIR})
include(CPack)
