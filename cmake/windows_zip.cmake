# The Windows build's runtime and its zip (scripts/windows):
#   - beside the build's programs, the DLLs they need from the libraries
#     built for Windows and from mingw-w64's runtime, so that the build tree
#     runs under Wine as it is (retrace_windows_runtime, after every build);
#   - build-windows/retrace-VERSION-windows-x86_64.zip: the program, its
#     modules, the DLLs they need, the keyframes, a short README and the
#     licences of everything in it (retrace_windows_zip).

find_program(RETRACE_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
# mingw-w64's runtime: libstdc++, libgcc and the threads library.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE runtime_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
                OUTPUT_VARIABLE threads_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(runtime_dir ${runtime_dll} DIRECTORY)
get_filename_component(threads_dir ${threads_dll} DIRECTORY)
set(RETRACE_WINDOWS_DLL_DIRS $ENV{RETRACE_WINDOWS_PREFIX}/bin ${runtime_dir} ${threads_dir})
list(JOIN RETRACE_WINDOWS_DLL_DIRS "," dll_dirs)

set(RETRACE_SHIPPED $<TARGET_FILE:retrace> $<TARGET_FILE:retrace_video>)
if(RETRACE_WINDOW)
  list(APPEND RETRACE_SHIPPED $<TARGET_FILE:retrace_window>)
endif()
set(bundled ${RETRACE_SHIPPED})
if(TARGET retrace_tests)
  list(APPEND bundled $<TARGET_FILE:retrace_tests>)
endif()
list(JOIN bundled "," bundled_files)
add_custom_target(retrace_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} "-DFILES=${bundled_files}" "-DDIRECTORIES=${dll_dirs}"
          -DDESTINATION=${PROJECT_BINARY_DIR} -DOBJDUMP=${RETRACE_OBJDUMP}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_bundle.cmake
  COMMENT "Copying the DLLs the Windows programs need beside them" VERBATIM)
add_dependencies(retrace_windows_runtime retrace retrace_video)
if(TARGET retrace_tests)
  add_dependencies(retrace_windows_runtime retrace_tests)
endif()
if(RETRACE_WINDOW)
  add_dependencies(retrace_windows_runtime retrace_window)
endif()

list(JOIN RETRACE_SHIPPED "," shipped_files)
add_custom_target(retrace_windows_zip
  COMMAND ${CMAKE_COMMAND} "-DFILES=${shipped_files}" "-DDIRECTORIES=${dll_dirs}"
          -DKEYFRAMES=${RETRACE_KEYFRAMES} -DVERSION_FILE=${RETRACE_GENERATED_DIR}/version.txt
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DLICENCES=$ENV{RETRACE_WINDOWS_PREFIX}/licences -DOBJDUMP=${RETRACE_OBJDUMP}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_zip_make.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/package/windows-readme.txt
  COMMENT "Making the Windows zip" VERBATIM)
add_dependencies(retrace_windows_zip retrace_windows_runtime retrace_keyframes_file)
