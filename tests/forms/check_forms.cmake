# Builds each target of fixture/ alone, with the project's own check of the
# forms, and holds the outcome to the table below: the build refuses a form
# whose generated code connects anything by itself, and goes on with one that
# connects nothing.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCOMPILER=... -DQT_DIR=...
#         -P check_forms.cmake
cmake_minimum_required(VERSION 3.25)

# target, "builds" or "refused", what the refusal quotes of the generated code
set(cases
  connects-nothing builds  -
  listed           refused "QObject::connect(b_close, &QPushButton::clicked, f_connected"
  included         refused "QObject::connect(b_close, &QPushButton::clicked, f_connected"
  by-name          refused "QMetaObject::connectSlotsByName(f_clean)")

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/fixture" -B "${WORK_DIR}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DQt6_DIR=${QT_DIR}" "-DZORBELINGE_SOURCE_DIR=${SOURCE_DIR}"
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${out}")
endif()

set(failed "")
macro(build target)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}" --config Release --target ${target}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE result)
endmacro()
while(cases)
  list(POP_FRONT cases target outcome quoted)
  build(${target})
  if(outcome STREQUAL "builds")
    if(NOT result EQUAL 0)
      string(APPEND failed "${target}: a form that connects nothing is refused:\n${out}\n")
    endif()
    continue()
  endif()
  # Refused, and refused again at the next build: no header it wrote is left
  # for that one to compile.
  foreach(round first second)
    if(result EQUAL 0)
      string(APPEND failed "${target}: built at the ${round} build, though its form connects:\n${out}\n")
    elseif(NOT out MATCHES "connects signals by itself")
      string(APPEND failed "${target}: the ${round} build failed, but not for the form's connections:\n${out}\n")
    else()
      string(FIND "${out}" "${quoted}" at)
      if(at EQUAL -1)
        string(APPEND failed "${target}: the refusal does not quote \"${quoted}\":\n${out}\n")
      endif()
    endif()
    build(${target})
  endforeach()
endwhile()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "each form that connects anything by itself is refused, at each build")
