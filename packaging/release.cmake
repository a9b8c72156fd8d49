# The release, read from the top entry of debian/changelog: its version
# (which must be the project's), its maintainer and its date. Included by
# the packaging of every system, so that the Debian package and the Windows
# folder and installer carry the same date.
#
# Sets:
#   ZORBELINGE_MAINTAINER      "Name <address>" of the entry's signature
#   ZORBELINGE_RELEASE_DATE    the signature's date, YYYY-MM-DD
#   ZORBELINGE_RELEASE_EPOCH   the signature's time in seconds since 1970
#                              (UTC): the time the packaged files carry
#                              unless SOURCE_DATE_EPOCH names another

set(changelog "${PROJECT_SOURCE_DIR}/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")

file(STRINGS "${changelog}" heading LIMIT_COUNT 1)
if(NOT heading MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog: its first line '${heading}' is not an entry's heading "
                      "('${PROJECT_NAME} (VERSION) unstable; urgency=medium')")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog starts with version ${CMAKE_MATCH_1}, but the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS "${changelog}" signature REGEX "^ -- " LIMIT_COUNT 1)
set(month -1)
if(signature MATCHES "^ -- (.+ <[^>]+>)  (.*)$")
  set(ZORBELINGE_MAINTAINER "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_2 MATCHES "^[A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    list(FIND months "${CMAKE_MATCH_2}" month)
  endif()
endif()
if(month LESS 0)
  message(FATAL_ERROR "debian/changelog: the top entry's signature '${signature}' is not "
                      "' -- Name <address>  Day, D Mon YYYY HH:MM:SS +ZZZZ'")
endif()
math(EXPR month "${month} + 1")
set(day "${CMAKE_MATCH_1}")
set(year "${CMAKE_MATCH_3}")
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR zone_offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")

math(EXPR day "${day}" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
  set(month_2 "0${month}")
else()
  set(month_2 "${month}")
endif()
if(day LESS 10)
  set(day_2 "0${day}")
else()
  set(day_2 "${day}")
endif()
set(ZORBELINGE_RELEASE_DATE "${year}-${month_2}-${day_2}")

# Seconds since 1970 of the signature's time: days from the civil date
# (years counted from March, so that the leap day comes last).
if(month LESS_EQUAL 2)
  math(EXPR y "${year} - 1")
  math(EXPR m "${month} + 9")
else()
  set(y "${year}")
  math(EXPR m "${month} - 3")
endif()
math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${m} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR ZORBELINGE_RELEASE_EPOCH "${days} * 86400 + ${seconds_of_day} - ${zone_offset}")
