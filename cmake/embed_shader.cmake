# Writes the looks' shader source (platform/look_shader.glsl) into a file a
# build can compile in: a C++ header (KIND cpp) or a script for the page
# (KIND js). Run at build time:
#   cmake -DSOURCE=look_shader.glsl -DOUTPUT=file -DKIND=cpp|js -P embed_shader.cmake
file(READ "${SOURCE}" text)
if(KIND STREQUAL "cpp")
  string(FIND "${text}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${SOURCE} holds the raw string's end marker )glsl\"")
  endif()
  set(content "// Generated at build time from platform/look_shader.glsl; edit that.\n#pragma once\n\nnamespace retrace {\ninline constexpr const char look_shader_source[] = R\"glsl(${text})glsl\";\n}  // namespace retrace\n")
elseif(KIND STREQUAL "js")
  # The page is downloaded: comments off (GLSL has no strings for a // to
  # hide in), and the blank lines they leave.
  string(REGEX REPLACE "[ \t]*//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n\" +\n  \"" text "${text}")
  set(content "// Generated at build time from platform/look_shader.glsl; edit that.\nself.retraceLookShader =\n  \"${text}\";\n")
else()
  message(FATAL_ERROR "KIND must be cpp or js, not '${KIND}'")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)
write_if_changed("${OUTPUT}" "${content}")
