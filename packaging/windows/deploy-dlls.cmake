# Run by `cmake --install` for the Windows program: copies beside it the DLLs
# that the installed programs and plugins import, and the DLLs those import
# in turn, from the folders given. Windows compares DLL names without case,
# as this does; a name found in none of the folders is the system's.
#
# The copies are stripped of what only a debugger reads: a third of the size.
#
# In: ZORBELINGE_OBJDUMP     MinGW's objdump, which reads the imports
#     ZORBELINGE_STRIP       MinGW's strip
#     ZORBELINGE_IMPORTERS   installed files, relative to the install prefix
#     ZORBELINGE_DLL_FOLDERS where the DLLs to copy are

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

foreach(folder IN LISTS ZORBELINGE_DLL_FOLDERS)
  file(GLOB dlls "${folder}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" name)
    if(NOT DEFINED "found_${name}")
      set("found_${name}" "${dll}")
    endif()
  endforeach()
endforeach()

set(queue)
foreach(file IN LISTS ZORBELINGE_IMPORTERS)
  list(APPEND queue "${root}/${file}")
endforeach()
set(copied)
while(queue)
  list(POP_FRONT queue file)
  execute_process(COMMAND "${ZORBELINGE_OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the imports of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(FIND copied "${name}" seen)
    if(DEFINED "found_${name}" AND seen EQUAL -1)
      list(APPEND copied "${name}")
      file(INSTALL "${found_${name}}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
      get_filename_component(installed "${found_${name}}" NAME)
      execute_process(COMMAND "${ZORBELINGE_STRIP}" --strip-unneeded "${root}/${installed}" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "cannot strip ${root}/${installed}")
      endif()
      list(APPEND queue "${root}/${installed}")
    endif()
  endforeach()
endwhile()
