# The rule of cmake/module_interface.cmake on source trees made here: the
# number stays while nothing both sides build from changes, and changes when
# a file of theirs is changed, added, removed or renamed, or the compiler's
# settings change; files of other folders and of other kinds do not count.
# Run by ctest: cmake -DINTERFACE_SCRIPT=... -DWORK_DIR=... -P this file.

set(tree "${WORK_DIR}/tree")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${tree}/shared" "${tree}/also" "${tree}/window")
file(WRITE "${tree}/shared/request.h" "struct Request { int a; };\n")
file(WRITE "${tree}/shared/engine.cpp" "int engine() { return 1; }\n")
file(WRITE "${tree}/also/table.inc" "1, 2, 3\n")
file(WRITE "${tree}/window/window.cpp" "int window() { return 2; }\n")

set(failures 0)

# The number the script makes for the tree as it stands, with `settings`.
function(number_of out settings)
  set(header "${WORK_DIR}/number.h")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DFOLDERS=shared,also "-DSETTINGS=${settings}"
                          -DOUTPUT=${header} -P ${INTERFACE_SCRIPT}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the script failed: ${error}")
  endif()
  file(STRINGS "${header}" line REGEX "^#define RETRACE_MODULE_INTERFACE 0x[0-9a-f]+u$")
  if(NOT line)
    message(FATAL_ERROR "no interface number in ${header}")
  endif()
  string(REGEX REPLACE ".* (0x[0-9a-f]+u)$" "\\1" number "${line}")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

function(expect what same)
  number_of(now "${ARGN}")
  if(same AND NOT now STREQUAL first)
    message("FAIL ${what}: the number changed (${first} to ${now})")
    math(EXPR failures "${failures} + 1")
  elseif(NOT same AND now STREQUAL first)
    message("FAIL ${what}: the number stayed ${now}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok   ${what}")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

number_of(first "gcc 12 -O2")
expect("run again" TRUE "gcc 12 -O2")
expect("other settings" FALSE "gcc 12 -O3")
file(WRITE "${tree}/window/window.cpp" "int window() { return 3; }\n")
expect("a file of a folder not shared" TRUE "gcc 12 -O2")
file(WRITE "${tree}/shared/notes.md" "not a source\n")
expect("a file of another kind" TRUE "gcc 12 -O2")

file(WRITE "${tree}/shared/request.h" "struct Request { long a; };\n")
expect("a header changed" FALSE "gcc 12 -O2")
file(WRITE "${tree}/shared/request.h" "struct Request { int a; };\n")
expect("the header as it was" TRUE "gcc 12 -O2")
file(WRITE "${tree}/also/table.inc" "1, 2, 4\n")
expect("an included table changed" FALSE "gcc 12 -O2")
file(WRITE "${tree}/also/table.inc" "1, 2, 3\n")
file(WRITE "${tree}/also/constants.txt" "glow 28\n")
expect("a list the build makes sources from" FALSE "gcc 12 -O2")
file(REMOVE "${tree}/also/constants.txt")
file(WRITE "${tree}/shared/extra.cpp" "\n")
expect("a source added" FALSE "gcc 12 -O2")
file(REMOVE "${tree}/shared/extra.cpp")
file(RENAME "${tree}/shared/engine.cpp" "${tree}/shared/engine2.cpp")
expect("a source renamed" FALSE "gcc 12 -O2")
file(REMOVE "${tree}/shared/engine2.cpp")
expect("a source removed" FALSE "gcc 12 -O2")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
