# The show's library, retrace_show, and the settings it must be compiled with.
# The native build (CMakeLists.txt) and the browser build (web/CMakeLists.txt)
# both include this file, so both compile the same sources the same way. The
# settings hold for every target that the including directory defines after
# this point: the programs around the show compile by the same rules.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The show's floating-point set-up work must round exactly as written: no
# fast-math, and no contraction of a*b+c into one fused rounding.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)
# Some tables (the logo's code stream among them) are made at compile time,
# which takes far more constant-evaluation steps than clang allows by default
# (Emscripten's compiler is clang too).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fconstexpr-steps=268435456)
endif()

get_filename_component(RETRACE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# Every subsystem, and the platform layer that knows no backend. Each folder
# is globbed so that adding a file needs no edit here; backends live in
# folders of their own below platform/ and are not globbed.
file(GLOB RETRACE_SHOW_SOURCES CONFIGURE_DEPENDS
  ${RETRACE_ROOT}/runtime/*.cpp ${RETRACE_ROOT}/platform/*.cpp ${RETRACE_ROOT}/text/*.cpp
  ${RETRACE_ROOT}/tables/*.cpp ${RETRACE_ROOT}/effects/*.cpp ${RETRACE_ROOT}/objects/*.cpp)
add_library(retrace_show STATIC ${RETRACE_SHOW_SOURCES})
target_include_directories(retrace_show PUBLIC ${RETRACE_ROOT})
