# write_if_changed(PATH CONTENT): writes the file only when its content
# differs, so that what is built from it is not rebuilt for nothing. For the
# scripts that generate sources at build time (cmake -P).
function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
