# The player's library, retrace_player: the transport, the command table,
# the bindings, the on-screen messages, the overlays' layout and drawing and
# the command scripts. It knows no backend, no threads and no files, so the
# window, the page's WebAssembly build and the headless command reader all
# link it unchanged. Include after cmake/show.cmake.
file(GLOB RETRACE_PLAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../player/*.cpp)
add_library(retrace_player STATIC ${RETRACE_PLAYER_SOURCES})
target_include_directories(retrace_player PUBLIC ${RETRACE_ROOT})
target_link_libraries(retrace_player PUBLIC retrace_show)
