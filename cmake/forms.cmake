# Every click goes through the application's exception guard (app/guard.h),
# so what uic writes for a form may connect nothing by itself: uic runs
# without by-name auto-connection (slots named on_<object>_<signal>), and
# each run of uic that AUTOUIC makes is refused where what it wrote connects
# anything after all. A <connections> block in a form (what Qt Designer's
# signal and slot editor writes) is one: uic turns it into QObject::connect
# calls whatever its options say. The build then stops at that form and
# shows the lines that connect.
#
# Included once Qt's Widgets are found. It reaches every target of the build
# that has AUTOUIC, the tests' among them, once all of them are made, and so
# every form that AUTOUIC compiles: those a target lists and those it finds
# by a source's include of their header.

set(CMAKE_AUTOUIC_OPTIONS --no-autoconnection)

# Qt's own uic runs first; then what it wrote is read.
set(ZORBELINGE_UIC "${CMAKE_CURRENT_BINARY_DIR}/uic-connecting-nothing")
file(GENERATE OUTPUT "${ZORBELINGE_UIC}" INPUT "${CMAKE_CURRENT_LIST_DIR}/uic-connecting-nothing.in"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(zorbelinge_forms_connect_nothing directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(autouic ${target} AUTOUIC)
    if(autouic)
      set_property(TARGET ${target} PROPERTY AUTOUIC_EXECUTABLE "${ZORBELINGE_UIC}")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zorbelinge_forms_connect_nothing("${subdirectory}")
  endforeach()
endfunction()
# At the end of the directory that includes this, the project's top.
cmake_language(DEFER CALL zorbelinge_forms_connect_nothing "${CMAKE_CURRENT_SOURCE_DIR}")
