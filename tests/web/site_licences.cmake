cmake_minimum_required(VERSION 3.25)

# Checks that the site hands on what its terms ask for: every file and
# folder under licenses/ that README.txt names is in the site, the GPL 3,
# under which zorbelinge.wasm goes, among them, and nothing under licenses/
# goes unnamed but what a named folder holds.
#
#   cmake -DSITE=<site folder> -P site_licences.cmake

file(READ "${SITE}/README.txt" readme)
string(REGEX MATCHALL "licenses/[A-Za-z0-9._/-]*[A-Za-z0-9]" named "${readme}")
list(REMOVE_DUPLICATES named)
set(faults "")
foreach(path IN LISTS named)
  if(NOT EXISTS "${SITE}/${path}")
    string(APPEND faults "  README.txt names ${path}, which the site lacks\n")
  endif()
endforeach()
foreach(needed licenses/GPL-3.0.txt licenses/zorbelinge.txt)
  if(NOT needed IN_LIST named)
    string(APPEND faults "  README.txt does not name ${needed}\n")
  endif()
endforeach()
file(GLOB_RECURSE present RELATIVE "${SITE}" "${SITE}/licenses/*")
foreach(path IN LISTS present)
  set(covered FALSE)
  foreach(name IN LISTS named)
    if(path STREQUAL name OR path MATCHES "^${name}/")
      set(covered TRUE)
    endif()
  endforeach()
  if(NOT covered)
    string(APPEND faults "  ${path} is in the site, and README.txt says nothing of it\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "The site's licences:\n${faults}")
endif()
list(LENGTH named count)
message(STATUS "README.txt names ${count} licences, all in the site")
