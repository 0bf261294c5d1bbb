# The tests of the Windows build (tests/CMakeLists.txt), run under Wine by
# ctest through the toolchain's emulator (scripts/wine-run): everything that
# does not drive a Unix terminal, an X server, a shell or a Unix socket. The
# program's own command lines under Wine, the window on Xvfb and the zip are
# checked by scripts/test-windows.
find_package(GTest REQUIRED)
include(GoogleTest)

set(RETRACE_WINDOWS_TESTS
  test_boot_sequence test_boot_show test_capture test_colours test_commands test_depth_sort test_emboss
  test_explore_session test_flash test_fractal test_image_page test_keyframes_file test_layout test_linear_blend
  test_logo test_look_cpu test_look_sources test_maps test_mesh test_module_file_pe test_normals
  test_overlay_drawing test_palette test_picture_mailbox test_player test_png test_presentation_policy
  test_presentation_report test_raster test_raster_mesh test_raster_reference test_refresh_meter
  test_render_rates test_rotation test_rotation_reference test_scenes test_screen_look test_seek_engine
  test_show_digests
  test_show_periods test_text_fitting test_text_font test_text_glyphs test_timeline test_transport
  test_trig_tables test_version test_video test_warp test_warp_timeline)
list(TRANSFORM RETRACE_WINDOWS_TESTS APPEND .cpp)
add_executable(retrace_tests ${RETRACE_WINDOWS_TESTS})
# The video module is linked for the in-process renders that load it: on
# Windows it is then loaded under its own name, where the lookup finds it.
target_link_libraries(retrace_tests PRIVATE retrace_cli retrace_video retrace_video_parts retrace_looks
                      retrace_presentation PkgConfig::FFMPEG GTest::gtest GTest::gtest_main)
add_dependencies(retrace_tests retrace retrace_keyframes_file)
target_compile_definitions(retrace_tests PRIVATE
  RETRACE_KEYFRAMES="${RETRACE_KEYFRAMES}"
  RETRACE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  RETRACE_BINARY="$<TARGET_FILE:retrace>"
  RETRACE_VERSION_FILE="${RETRACE_GENERATED_DIR}/version.txt")
gtest_discover_tests(retrace_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

add_executable(print_digests tools/print_digests.cpp)
target_link_libraries(print_digests PRIVATE retrace_capture)

# Every file compiled here with the show's exactness flags (cmake/show.cmake).
add_test(NAME ExactnessFlags
         COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/exactness_flags_test.cmake)
