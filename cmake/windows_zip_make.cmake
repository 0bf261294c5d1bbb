# Makes build-windows/retrace-VERSION-windows-x86_64.zip (cmake/windows_zip.cmake):
# one folder holding the program, its modules, every DLL they need but the
# system's own, explore mode's keyframes, the README and the licences.
#
# In:  FILES, DIRECTORIES, OBJDUMP   as for cmake/windows_bundle.cmake
#      KEYFRAMES     the keyframes file
#      VERSION_FILE  the version the build wrote
#      SOURCE_DIR, BINARY_DIR
#      LICENCES      the licences of the libraries built for Windows

cmake_minimum_required(VERSION 3.25)

file(READ ${VERSION_FILE} version)
string(STRIP "${version}" version)
set(name retrace-${version}-windows-x86_64)
set(stage ${BINARY_DIR}/zip/${name})
file(REMOVE_RECURSE ${BINARY_DIR}/zip)
file(MAKE_DIRECTORY ${stage}/licences)

string(REPLACE "," ";" shipped "${FILES}")
foreach(file IN LISTS shipped)
  file(COPY ${file} DESTINATION ${stage})
endforeach()
file(COPY ${KEYFRAMES} DESTINATION ${stage})
set(DESTINATION ${stage})
include(${CMAKE_CURRENT_LIST_DIR}/windows_bundle.cmake)

configure_file(${SOURCE_DIR}/package/windows-readme.txt ${stage}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${SOURCE_DIR}/LICENSE ${stage}/licences/retrace.txt COPYONLY)
file(GLOB library_licences ${LICENCES}/*.txt)
file(COPY ${library_licences} DESTINATION ${stage}/licences)
# mingw-w64's runtime (libstdc++, libgcc, winpthreads), as Debian states them.
foreach(doc gcc-mingw-w64-x86-64-posix-runtime:mingw-w64-gcc-runtime mingw-w64-x86-64-dev:mingw-w64-runtime)
  string(REPLACE ":" ";" doc "${doc}")
  list(GET doc 0 package)
  list(GET doc 1 as)
  if(NOT EXISTS /usr/share/doc/${package}/copyright)
    message(FATAL_ERROR "no licence of ${package} in /usr/share/doc/${package}")
  endif()
  configure_file(/usr/share/doc/${package}/copyright ${stage}/licences/${as}.txt COPYONLY)
endforeach()

set(zip ${BINARY_DIR}/${name}.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${name}
                WORKING_DIRECTORY ${BINARY_DIR}/zip RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${zip}")
endif()
file(SIZE ${zip} size)
message(STATUS "Wrote ${zip} (${size} bytes)")
