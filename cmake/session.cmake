# Explore mode's session, retrace_session: the player, the seek engine, the
# command sources and their timing, the requests, the exit status, around
# which every front end is thin. Like the player it knows no backend, no
# threads and no files; the native build and the browser's both include this
# file. Include after cmake/player.cmake.
file(GLOB RETRACE_SESSION_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../session/*.cpp)
add_library(retrace_session STATIC ${RETRACE_SESSION_SOURCES})
target_link_libraries(retrace_session PUBLIC retrace_player)
