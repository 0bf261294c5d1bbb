# Copies the DLLs that Windows programs and DLLs need, and the DLLs those
# need in turn, from the directories where the Windows build's libraries
# are, to one directory: beside the build's programs, so that the build tree
# runs under Wine as it stands, and into the zip. What none of the
# directories has is the system's own (kernel32.dll, ...). Run as a script:
#
# In:  FILES        ;-separated programs and DLLs
#      DIRECTORIES  ;-separated directories holding the DLLs to bundle
#      DESTINATION  where the DLLs go
#      OBJDUMP      mingw-w64's objdump, which reads what a PE file imports
# Out: DESTINATION/*.dll, copied only when they differ

cmake_minimum_required(VERSION 3.25)

foreach(name FILES DIRECTORIES DESTINATION OBJDUMP)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "windows_bundle.cmake needs ${name}")
  endif()
endforeach()
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" DIRECTORIES "${DIRECTORIES}")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
set(executables "")
set(libraries "")
foreach(file IN LISTS FILES)
  if(file MATCHES "\\.exe$")
    list(APPEND executables ${file})
  else()
    list(APPEND libraries ${file})
  endif()
endforeach()
# Windows' names are the same in any case, and CMake looks for the lower
# case of each (sdl2.dll): what it cannot find is looked for again here in
# any case, with what that one needs in turn.
set(dlls "")
foreach(directory IN LISTS DIRECTORIES)
  file(GLOB in_directory ${directory}/*.dll)
  list(APPEND dlls ${in_directory})
endforeach()
set(copied "")
while(executables OR libraries)
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${executables}
    LIBRARIES ${libraries}
    DIRECTORIES ${DIRECTORIES}
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    # The build's own DLLs (the modules) are in place already.
    POST_EXCLUDE_FILES_STRICT ${libraries})
  set(executables "")
  set(libraries "")
  foreach(name IN LISTS unresolved)
    string(TOLOWER "${name}" name)
    foreach(dll IN LISTS dlls)
      get_filename_component(file_name ${dll} NAME)
      string(TOLOWER "${file_name}" file_name)
      if(file_name STREQUAL name)
        list(APPEND found ${dll})
        list(APPEND libraries ${dll})
      endif()
    endforeach()
  endforeach()
  foreach(dll IN LISTS found)
    if(NOT dll IN_LIST copied)
      file(COPY ${dll} DESTINATION ${DESTINATION})
      list(APPEND copied ${dll})
    endif()
  endforeach()
  # Only what is new this round is looked into next.
  if(copied_before)
    list(REMOVE_ITEM libraries ${copied_before})
  endif()
  set(copied_before ${copied})
endwhile()
