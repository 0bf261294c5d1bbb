# The show's library, retrace_show, and the settings it must be compiled with.
# The native build (CMakeLists.txt) and the browser build (web/CMakeLists.txt)
# both include this file, so both compile the same sources the same way.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The warnings every target of the including build is compiled with.
add_compile_options(-Wall -Wextra)

get_filename_component(RETRACE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# What the show's output depends on, as usage requirements rather than a
# directory's settings: the show and every target that links it or compiles
# its headers (whose inline code is compiled there) get them, wherever that
# target is defined. The floating-point set-up work must round exactly as
# written: no fast-math, and no contraction of a*b+c into one fused rounding.
# Some tables (the logo's code stream among them) are made at compile time,
# which takes far more constant-evaluation steps than clang allows by default
# (Emscripten's compiler is clang too). A target that compiles the show's
# headers without linking the show links this alone.
add_library(retrace_exact INTERFACE)
target_include_directories(retrace_exact INTERFACE ${RETRACE_ROOT})
target_compile_features(retrace_exact INTERFACE cxx_std_20)
target_compile_options(retrace_exact INTERFACE -ffp-contract=off -fno-fast-math
  $<$<CXX_COMPILER_ID:Clang>:-fconstexpr-steps=268435456>)

# Every subsystem, and the platform layer that knows no backend. Each folder
# is exactly this library and globbed whole, so that adding a file needs no
# edit here; a backend lives in the folder of the front end that uses it
# (window/, terminal/, web/).
file(GLOB RETRACE_SHOW_SOURCES CONFIGURE_DEPENDS
  ${RETRACE_ROOT}/runtime/*.cpp ${RETRACE_ROOT}/platform/*.cpp ${RETRACE_ROOT}/text/*.cpp
  ${RETRACE_ROOT}/tables/*.cpp ${RETRACE_ROOT}/effects/*.cpp ${RETRACE_ROOT}/objects/*.cpp)
add_library(retrace_show STATIC ${RETRACE_SHOW_SOURCES})
target_link_libraries(retrace_show PUBLIC retrace_exact)
# Without the routines built a second time for AVX2 (runtime/x86_kernels.h):
# the thread sanitizer's runtime is not yet up when the loader runs their
# resolvers. The kernels chosen at run time stay.
if(DEFINED RETRACE_CPU_CLONES AND NOT RETRACE_CPU_CLONES)
  target_compile_definitions(retrace_show PUBLIC RETRACE_NO_CPU_CLONES=1)
endif()
