# Checks that app/'s layers depend one way: a file includes from its own
# layer and those below it, never from one above, and support/ includes
# nothing of app/. Every file of app/ belongs to a layer: a folder of that
# name, or a file of that stem beside the folders, which may carry a
# system's suffix (guard_win.cpp). docs/develop/app.md's table of those suffixes
# holds the ones given.
#
#   cmake -DSOURCE_DIR=<project root> -DLAYERS=<layers, lowest first>
#         -DPLATFORMS=<system suffixes> -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

function(layer_of path out)
  string(REGEX MATCH "^app/([^/.]+)" _ "${path}")
  list(FIND LAYERS "${CMAKE_MATCH_1}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

if(NOT LAYERS OR NOT PLATFORMS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DLAYERS=... -DPLATFORMS=... -P check_layers.cmake")
endif()
set(faults "")
string(REPLACE ";" "|" suffixes "${PLATFORMS}")

# docs/develop/app.md quotes the suffixes in a table, one a row: | `_posix` | ... |
file(STRINGS ${SOURCE_DIR}/docs/develop/app.md quoted REGEX "^\\| *`_[a-z]+` *\\|")
list(TRANSFORM quoted REPLACE "^\\| *`_([a-z]+)`.*" "\\1")
foreach(suffix IN LISTS PLATFORMS)
  if(NOT suffix IN_LIST quoted)
    string(APPEND faults "  docs/develop/app.md: its table of system suffixes lacks _${suffix}\n")
  endif()
endforeach()
foreach(suffix IN LISTS quoted)
  if(NOT suffix IN_LIST PLATFORMS)
    string(APPEND faults "  docs/develop/app.md: its table of system suffixes has _${suffix}, which app/CMakeLists.txt does not list\n")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
     ${SOURCE_DIR}/support/*.h ${SOURCE_DIR}/support/*.cpp)
foreach(source IN LISTS sources)
  if(source MATCHES "^app/")
    string(REGEX REPLACE "_(${suffixes})(\\.[a-z]+)$" "\\2" stem "${source}")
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
  message(FATAL_ERROR "Against the layers (${LAYERS}, lowest first) or the system suffixes (${PLATFORMS}):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files, every include from its own layer or one below")
