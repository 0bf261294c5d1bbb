# Every C++ file this build compiles gets the flags the show's output
# depends on (retrace_exact in cmake/show.cmake): a target that compiles the
# show's headers without them could round differently from the show, and a
# target that seems not to may include them tomorrow. Read from the build's
# own compile commands. Run by ctest:
#   cmake -DCOMMANDS=build/compile_commands.json -P this file

file(READ "${COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  message(FATAL_ERROR "${COMMANDS} lists no compile commands")
endif()
set(missing "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  foreach(flag -ffp-contract=off -fno-fast-math)
    string(FIND "${command}" " ${flag}" at)
    if(at EQUAL -1)
      list(APPEND missing "${file} (${flag})")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "compiled without the show's exactness flags (link retrace_exact):\n  ${missing}")
endif()
message("${count} files, each with the show's exactness flags")
