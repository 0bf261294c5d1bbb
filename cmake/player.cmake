# The player's library, retrace_player: the transport, the command table,
# the bindings, the on-screen messages, the overlays' layout, the fitting of
# their text and their drawing. It knows no backend, no threads and no
# files, so explore mode's session (cmake/session.cmake), natively and in
# the page's WebAssembly build, links it unchanged. Include after
# cmake/show.cmake.
file(GLOB RETRACE_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../player/*.cpp)
add_library(retrace_player STATIC ${RETRACE_PLAYER_SOURCES})
target_include_directories(retrace_player PUBLIC ${RETRACE_ROOT})
target_link_libraries(retrace_player PUBLIC retrace_show)
