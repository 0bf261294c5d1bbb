# The module interface number (modules/modules.h), made from everything the
# program and its modules both build from. Run as a script at every build
# (modules/CMakeLists.txt); it rewrites its output only when the number
# changes, so that a build that changes none of these files recompiles
# nothing for it.
#
# In:  SOURCE_DIR      the source tree
#      FOLDERS         comma-separated folders of SOURCE_DIR whose sources
#                      both sides build from: *.h, *.cpp, *.inc, and *.txt and
#                      *.glsl, from which the build makes sources
#      SETTINGS        the compiler and the settings the build compiles with
#      OUTPUT          the header to write
# Out: OUTPUT          #define RETRACE_MODULE_INTERFACE 0x........u
#
# The number is the first 32 bits of a SHA-256 over SETTINGS and, in the
# order of their names, each file's name (from SOURCE_DIR) and contents: a
# file changed, added, removed or renamed gives another number.

include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)

foreach(name SOURCE_DIR FOLDERS OUTPUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "module_interface.cmake needs ${name}")
  endif()
endforeach()

string(REPLACE "," ";" folders "${FOLDERS}")
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.inc ${SOURCE_DIR}/${folder}/*.txt ${SOURCE_DIR}/${folder}/*.glsl)
  list(APPEND files ${found})
endforeach()
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "module_interface.cmake found no sources in ${FOLDERS} under ${SOURCE_DIR}")
endif()

# Each file as its name and the hash of its contents, one line each.
set(summary "${SETTINGS}\n")
foreach(file IN LISTS files)
  file(SHA256 ${SOURCE_DIR}/${file} hash)
  string(APPEND summary "${file} ${hash}\n")
endforeach()
string(SHA256 number "${summary}")
string(SUBSTRING ${number} 0 8 number)

write_if_changed(${OUTPUT} "// Made by cmake/module_interface.cmake: do not edit.
#define RETRACE_MODULE_INTERFACE 0x${number}u
")
