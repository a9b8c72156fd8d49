# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once it has installed the files to
# pack into its folder, before it compiles the installer from them; the zip
# is made of the same folder afterwards (package.cmake). So that the same
# sources give the same bytes:
#
#  - every file and folder gets the time SOURCE_DATE_EPOCH names, which the
#    zip stores (the installer stores none), and a mode of its kind rather
#    than of the build's umask: programs, DLLs and folders rwxr-xr-x, the
#    rest rw-r--r--;
#  - the uninstaller removes the files in the order of their names, and then
#    the folders, the deepest first. (cpack would list them in the order the
#    file system gives them, which differs from one machine to the next,
#    and would try to delete the folders as files as well.)
#
# With a certificate given (scripts/windows --sign), zorbelinge.exe is
# signed first: the installer, the zip and the MSI all hold it signed.

set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()

if(DEFINED ENV{ZORBELINGE_SIGN_PFX})
  execute_process(COMMAND "${CMAKE_COMMAND}" "-Dfile=${root}/zorbelinge.exe" -P "${CMAKE_CURRENT_LIST_DIR}/sign.cmake"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot sign ${root}/zorbelinge.exe")
  endif()
endif()

file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
list(SORT paths)
set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(absolute)
set(files)
set(folders)
foreach(path IN LISTS paths)
  list(APPEND absolute "${root}/${path}")
  string(REPLACE "/" "\\" windows_path "${path}")
  if(IS_DIRECTORY "${root}/${path}")
    file(CHMOD "${root}/${path}" PERMISSIONS ${executable})
    list(PREPEND folders "  RMDir \"$INSTDIR\\${windows_path}\"")
  else()
    if(path MATCHES "\\.(exe|dll)$")
      file(CHMOD "${root}/${path}" PERMISSIONS ${executable})
    else()
      file(CHMOD "${root}/${path}" PERMISSIONS ${readable})
    endif()
    list(APPEND files "  Delete \"$INSTDIR\\${windows_path}\"")
  endif()
endforeach()
list(JOIN files "\n" CPACK_NSIS_DELETE_FILES)
list(JOIN folders "\n" CPACK_NSIS_DELETE_DIRECTORIES)

find_program(touch touch REQUIRED)
execute_process(COMMAND "${touch}" -h -d "@${epoch}" -- "${root}" ${absolute} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot set the time of the files in ${root}")
endif()
