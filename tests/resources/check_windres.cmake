# Compiles zorbelinge.rc the way a MinGW build does, from another working
# directory so that the file names in it must resolve through -I, then has
# windres decompile the object and looks for what Windows will need.
#
#   cmake -DWINDRES=... -DRC_FILE=... -DWORK_DIR=... -DVERSION=x.y.z
#         [-DPREPROCESSOR=...] -P check_windres.cmake
#
# PREPROCESSOR stands in for x86_64-w64-mingw32-gcc where only the MinGW
# binutils are installed; windres cannot read an .rc without one.

foreach(var WINDRES RC_FILE WORK_DIR VERSION)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "check_windres.cmake: ${var} not given")
  endif()
endforeach()

get_filename_component(rc_dir "${RC_FILE}" DIRECTORY)
string(REPLACE "." ";" version_parts "${VERSION}")
list(APPEND version_parts 0 0 0)
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)

set(preprocess)
if(PREPROCESSOR)
  set(preprocess --preprocessor=${PREPROCESSOR} --preprocessor-arg=-E
                 --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED)
endif()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(problems)

# Runs windres on the .rc with the extra definitions given, decompiles the
# object and leaves its text in <out_var>.
function(compile_and_decompile stem out_var)
  set(object "${WORK_DIR}/${stem}.o")
  file(REMOVE "${object}")
  execute_process(
    COMMAND "${WINDRES}" ${preprocess} -I "${rc_dir}"
            -DZORBELINGE_VERSION_MAJOR=${major} -DZORBELINGE_VERSION_MINOR=${minor}
            -DZORBELINGE_VERSION_PATCH=${patch} ${ARGN}
            -O coff -i "${RC_FILE}" -o "${object}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT EXISTS "${object}")
    message(FATAL_ERROR "windres failed on ${RC_FILE} (${result}):\n${output}${errors}")
  endif()
  execute_process(
    COMMAND "${WINDRES}" -J coff -i "${object}" -O rc -o "${WORK_DIR}/${stem}.decompiled.rc"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres could not read back ${object}:\n${errors}")
  endif()
  file(READ "${WORK_DIR}/${stem}.decompiled.rc" text)
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(count_matches text regex out_var)
  string(REGEX MATCHALL "${regex}" hits "${text}")
  list(LENGTH hits n)
  set(${out_var} ${n} PARENT_SCOPE)
endfunction()

function(expect_match what text regex)
  if(NOT text MATCHES "${regex}")
    set(problems "${problems}\n  ${what}" PARENT_SCOPE)
  endif()
endfunction()

# --- as linked by MinGW: icon, manifest and version block ------------------
compile_and_decompile(zorbelinge_res text)

count_matches("${text}" "/\\* RT_GROUP_ICON \\*/" groups)
if(NOT groups EQUAL 1)
  string(APPEND problems "\n  ${groups} icon groups instead of 1")
endif()
# Explorer shows the first icon group, that is the lowest number.
expect_match("icon group is not resource 1" "${text}" "\n1 14 /\\* RT_GROUP_ICON \\*/")
count_matches("${text}" "[0-9]+ 3 /\\* RT_ICON \\*/" icons)
if(NOT icons EQUAL 6)
  string(APPEND problems "\n  ${icons} icon images instead of 6")
endif()
expect_match("icon group does not list 6 images" "${text}" "Has 6 elements")
# Each group line: "width height colours pad", planes, bits, ... in octal;
# 256 is written as 0.
foreach(size_octal 020 040 060 100 200 000)
  expect_match("no 32-bit entry with side \\${size_octal} in the icon group" "${text}"
    "\"\\\\${size_octal}\\\\${size_octal}\\\\000\\\\000\", 1, 32,")
endforeach()

expect_match("manifest is not RT_MANIFEST resource 1" "${text}" "\n1 24 /\\* RT_MANIFEST \\*/")
expect_match("manifest lacks common controls 6" "${text}"
  "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\"")
expect_match("manifest lacks the common controls key" "${text}" "publicKeyToken=\"\"6595b64144ccf1df\"\"")
expect_match("manifest does not ask for asInvoker" "${text}"
  "requestedExecutionLevel level=\"\"asInvoker\"\" uiAccess=\"\"false\"\"")
expect_match("version block does not carry ${major}.${minor}.${patch}" "${text}"
  "FILEVERSION ${major}, ${minor}, ${patch}, 0")

# --- as linked by MSVC or lld-link, which bring their own manifest ----------
compile_and_decompile(zorbelinge_res_nomanifest text -DZORBELINGE_MANIFEST_FROM_LINKER)
if(text MATCHES "RT_MANIFEST")
  string(APPEND problems "\n  manifest still compiled in although the linker provides one")
endif()
expect_match("icon group missing when the linker provides the manifest" "${text}"
  "\n1 14 /\\* RT_GROUP_ICON \\*/")

if(problems)
  message(FATAL_ERROR "${RC_FILE}:${problems}\n(decompiled resources in ${WORK_DIR})")
endif()
message(STATUS "zorbelinge.rc compiles and holds icon, manifest and version")
