# Checks that app/'s layers depend one way: a file includes from its own
# layer and those below it, never from one above, and support/ includes
# nothing of app/. Every file of app/ belongs to a layer: a folder of that
# name, or a file of that stem beside the folders.
#
#   cmake -DSOURCE_DIR=<project root> -DLAYERS=<layers, lowest first> -P check_layers.cmake

function(layer_of path out)
  string(REGEX MATCH "^app/([^/.]+)" _ "${path}")
  list(FIND LAYERS "${CMAKE_MATCH_1}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
     ${SOURCE_DIR}/support/*.h ${SOURCE_DIR}/support/*.cpp)
foreach(source IN LISTS sources)
  if(source MATCHES "^app/")
    # A file beside the folders may carry a system's suffix (guard_win.cpp).
    string(REGEX REPLACE "_(posix|win|wasm|none|fontconfig)(\\.[a-z]+)$" "\\2" stem "${source}")
    layer_of("${stem}" own)
    if(own EQUAL -1)
      string(APPEND faults "  ${source}: in no layer of app/\n")
      continue()
    endif()
  else()
    set(own -1)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"(app/[^\"]+)\"" _ "${line}")
    set(included ${CMAKE_MATCH_1})
    layer_of("${included}" theirs)
    if(theirs EQUAL -1 OR theirs GREATER own)
      string(APPEND faults "  ${source} includes ${included}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers (${LAYERS}, lowest first):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files, every include from its own layer or one below")
