# Installs the resources directory alone into a scratch prefix and checks
# that a freedesktop launcher would find what the .desktop entry names.
#
#   cmake -DINSTALL_SCRIPT=<binary dir of resources>/cmake_install.cmake
#         -DPREFIX=... -DDATADIR=share -DICON_DIR=<source>/icons
#         [-DEXECUTABLE=zorbelinge] -P check_install.cmake

foreach(var INSTALL_SCRIPT PREFIX DATADIR ICON_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_install.cmake: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DCMAKE_INSTALL_PREFIX=${PREFIX}" -P "${INSTALL_SCRIPT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result}):\n${output}${errors}")
endif()

set(share "${PREFIX}/${DATADIR}")
set(desktop "${share}/applications/zorbelinge.desktop")
if(NOT EXISTS "${desktop}")
  message(FATAL_ERROR "no ${desktop}; installed:\n${output}")
endif()

set(problems)
file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(icon STREQUAL "" OR icon MATCHES "[/;]")
  message(FATAL_ERROR "the entry should name a themed icon, not '${icon_line}'")
endif()

if(EXECUTABLE)
  file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
  string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec_line}")
  if(NOT exec STREQUAL EXECUTABLE)
    string(APPEND problems "\n  Exec runs '${exec}', the program is '${EXECUTABLE}'")
  endif()
endif()

# The same picture, not merely a file, must land in each size's folder.
foreach(size 16 32 48 64 128 256)
  set(installed "${share}/icons/hicolor/${size}x${size}/apps/${icon}.png")
  if(NOT EXISTS "${installed}")
    string(APPEND problems "\n  missing ${installed}")
    continue()
  endif()
  file(SHA256 "${installed}" got)
  file(SHA256 "${ICON_DIR}/zorbelinge-${size}.png" want)
  if(NOT got STREQUAL want)
    string(APPEND problems "\n  ${installed} is not icons/zorbelinge-${size}.png")
  endif()
endforeach()
if(NOT EXISTS "${share}/icons/hicolor/scalable/apps/${icon}.svg")
  string(APPEND problems "\n  missing ${share}/icons/hicolor/scalable/apps/${icon}.svg")
endif()

if(problems)
  message(FATAL_ERROR "install layout under ${PREFIX}:${problems}")
endif()
message(STATUS "desktop entry and hicolor icons install as launchers expect them")
