# cmake/look_sources.cmake on lists of constants made here: each kind of
# value reaches C++, the shader and the page's script as written, and a line
# it cannot read stops it, naming the line. Run by ctest:
#   cmake -DSCRIPT=cmake/look_sources.cmake -DWORK_DIR=dir -P this file

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/shader.glsl" "void main() {}\n")
set(failures 0)

# make(CONSTANTS KIND): runs the script on the given list; `status` and
# `error` its outcome, the outputs in WORK_DIR.
function(make constants kind)
  file(WRITE "${WORK_DIR}/constants.txt" "${constants}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCONSTANTS=${WORK_DIR}/constants.txt -DSHADER=${WORK_DIR}/shader.glsl
                          -DKIND=${kind} -DOUTPUT_DIR=${WORK_DIR} -DOUTPUT=${WORK_DIR}/looks.js -P ${SCRIPT}
                  RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_QUIET)
  set(status "${status}" PARENT_SCOPE)
  set(error "${error}" PARENT_SCOPE)
endfunction()

function(expect_in file text)
  file(READ "${WORK_DIR}/${file}" content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${file} lacks '${text}':\n${content}")
  endif()
endfunction()

set(good "# a file comment\n\nlooks = flat round  # the looks\n# the spread's own comment\; with a semicolon\nspread = 0.25  # a real number\nsteps = 4 # an integer\n")
make("${good}" cpp)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a good list failed: ${error}")
endif()
expect_in(look_constants.h "inline constexpr std::array<const char*, 2> shader_look_names = {\"flat\", \"round\"};")
expect_in(look_constants.h "// the spread's own comment\; with a semicolon\ninline constexpr double spread = 0.25;  // a real number\n")
expect_in(look_constants.h "inline constexpr int steps = 4;  // an integer\n")
expect_in(look_shader_source.h "#define LOOK_FLAT 0\n#define LOOK_ROUND 1\n")
expect_in(look_shader_source.h "const float spread = 0.25;")
expect_in(look_shader_source.h "const int steps = 4;")
expect_in(look_shader_source.h "void main() {}")
make("${good}" js)
expect_in(looks.js "looks: ['flat', 'round'],")
expect_in(looks.js "\"const float spread = 0.25;\\n\" +")

# Each a line the script must refuse, and on which line it says so.
foreach(case
    "looks = a # x\nspread = 0.25\n|:2:"
    "looks = a # x\nspread = 1e3 # x\n|:2:"
    "looks = a # x\n\n= 2 # x\n|:3:"
    "looks = A b # x\n|:1:"
    "spread = 0.5 # x\n|names no looks")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 constants)
  list(GET case 1 said)
  string(REPLACE "\\n" "\n" constants "${constants}")
  make("${constants}" cpp)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")  # as CMake wraps it
  string(FIND "${error}" "${said}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    message(SEND_ERROR "for '${constants}' the script should fail saying '${said}': status ${status}, ${error}")
  endif()
endforeach()
