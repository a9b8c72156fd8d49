# Programs built for Windows here run under Wine (the tests through CTest),
# finding the DLLs of the cross-built Qt and of the MinGW runtime where they
# are: a small script in the build tree starts them so. WINEPATH takes
# Windows paths; Wine shows the Unix root as drive Z:.
set(wine_path "Z:${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(folder "${found}" DIRECTORY)
  string(APPEND wine_path ";Z:${folder}")
endforeach()
set(wine_run "${CMAKE_BINARY_DIR}/wine-run")
file(WRITE "${wine_run}" "#!/bin/sh\nWINEPATH='${wine_path}' WINEDEBUG=-all exec wine \"$@\"\n")
file(CHMOD "${wine_run}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${wine_run}")
