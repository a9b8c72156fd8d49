# Makes the page's part of the program's web site in SITE: the page, the
# program, the icons, the web app manifest and the service worker. The
# build runs it through site.cmake in the build tree, which names this
# build's program and settings; the tests and benchmarks run that with
# another program or SITE:
#
#   cmake [-DSITE=FOLDER] [-DPROGRAM_JS=FILE -DPROGRAM_WASM=FILE] -P build/web/site.cmake
#
# A page must never run files of two versions, and a browser that has them
# should not have to ask for them again. So each file that index.html names
# (the page's scripts and style sheet, the program's .js and .wasm) goes
# into versioned/ under a name that holds its contents' hash: a server may
# let browsers keep those for good, and sends index.html, the worker and the
# rest as revalidated (docs/deploy/web.md). The site's version is the hash of the
# list of all its files with their hashes: the service worker keeps the files
# of one version together, under that name, and index.html carries it, so
# that the worker can tell its own version's page.
#
# Inputs (-D): SITE, PAGE (packaging/web), PROGRAM_JS, PROGRAM_WASM, SVG (the
# icon), RSVG (rsvg-convert), ICON_SIZES (separated by blanks), THEME_COLOR,
# BACKGROUND_COLOR, NAME, DESCRIPTION, FORM (the window's form), FORM_PLACES
# (tests/form_places.py, which reads it) and PYTHON (python3, which runs that).

cmake_policy(VERSION 3.25)

foreach(input SITE PAGE PROGRAM_JS PROGRAM_WASM SVG RSVG ICON_SIZES THEME_COLOR BACKGROUND_COLOR NAME DESCRIPTION FORM
        FORM_PLACES PYTHON)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "site.cmake needs -D${input}=...")
  endif()
endforeach()

string(REPLACE " " ";" ICON_SIZES "${ICON_SIZES}")
file(REMOVE_RECURSE "${SITE}/versioned")
file(MAKE_DIRECTORY "${SITE}/versioned")

# file(SHA256) of FILE, its first 16 hexadecimal digits: enough to tell the
# versions of a file apart, short enough to read in a name.
function(short_hash file out)
  file(SHA256 "${file}" hash)
  string(SUBSTRING "${hash}" 0 16 hash)
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# FILE's Subresource Integrity, "sha256-" and its SHA-256 in base64, as
# browsers check it (index.html's integrity attributes, the worker's list).
function(integrity_of file out)
  file(SHA256 "${file}" hex)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(base64 "")
  # 32 bytes: ten groups of three bytes, four digits each; the last two
  # bytes, padded, three digits and "=".
  foreach(at RANGE 0 60 6)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" length)
    if(length EQUAL 4)
      set(group "${group}00")
    endif()
    math(EXPR bits "0x${group}")
    foreach(shift 18 12 6 0)
      if(length EQUAL 4 AND shift EQUAL 0)
        string(APPEND base64 "=")
      else()
        math(EXPR digit "(${bits} >> ${shift}) & 63")
        string(SUBSTRING "${digits}" ${digit} 1 letter)
        string(APPEND base64 "${letter}")
      endif()
    endforeach()
  endforeach()
  set(${out} "sha256-${base64}" PARENT_SCOPE)
endfunction()

# The list the version is the hash of: "name hash" per file.
set(listing "")
# The files the worker keeps, as JSON strings, and the integrity of each
# but index.html (which the worker tells by its version), as JSON members.
set(kept "")
set(integrities "")
macro(add_to_site name)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND listing "${name} ${hash}\n")
  list(APPEND kept "\"${name}\"")
  integrity_of("${SITE}/${name}" sri)
  list(APPEND integrities "\"${name}\": \"${sri}\"")
endmacro()

# --- The icons -----------------------------------------------------------
# The icon drawn at each size a browser asks of a web app, and once more as a
# "maskable" icon for the largest: a home screen cuts that one to its own
# shape (a circle, a rounded square), so it is drawn on a tile that fills
# the square, with the icon itself inside the middle 80 % that every shape
# keeps.
function(render svg size out)
  execute_process(COMMAND "${RSVG}" --width ${size} --height ${size} --format png --output "${out}" "${svg}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${RSVG} could not draw ${svg}")
  endif()
endfunction()

file(READ "${SVG}" drawing)
string(REGEX REPLACE "^.*<svg[^>]*>" "" drawing "${drawing}")
string(REGEX REPLACE "</svg>.*$" "" drawing "${drawing}")
# The icon's tile is 250 of its 256 units with rounded corners: at 5/8 of
# its size, the corners stay inside the circle of the middle 80 %. Behind it,
# the tile's gradient (defined in the drawing) fills the square.
set(maskable_svg "${SITE}/versioned/maskable.svg")
file(WRITE "${maskable_svg}" "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">
<rect width=\"256\" height=\"256\" fill=\"url(#tile)\"/>
<g transform=\"translate(48 48) scale(0.625)\">${drawing}</g>
</svg>
")

set(icons "")
foreach(size IN LISTS ICON_SIZES)
  render("${SVG}" ${size} "${SITE}/zorbelinge-${size}.png")
  list(APPEND icons "{ \"src\": \"zorbelinge-${size}.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\" }")
  set(largest ${size})
endforeach()
set(MASKABLE_ICON "zorbelinge-maskable-${largest}.png")
render("${maskable_svg}" ${largest} "${SITE}/${MASKABLE_ICON}")
file(REMOVE "${maskable_svg}")
list(APPEND icons "{ \"src\": \"${MASKABLE_ICON}\", \"sizes\": \"${largest}x${largest}\", \"type\": \"image/png\", \"purpose\": \"maskable\" }")
file(COPY_FILE "${SVG}" "${SITE}/zorbelinge.svg")
foreach(name IN LISTS ICON_SIZES)
  add_to_site("zorbelinge-${name}.png")
endforeach()
add_to_site("${MASKABLE_ICON}")
add_to_site(zorbelinge.svg)

# --- The web app manifest -------------------------------------------------
list(JOIN icons ",\n    " ICONS)
file(READ "${PAGE}/manifest.webmanifest" manifest)
string(CONFIGURE "${manifest}" manifest @ONLY)
file(WRITE "${SITE}/manifest.webmanifest" "${manifest}")
add_to_site(manifest.webmanifest)

# --- The page and the program, under versioned names -----------------------
# The window's client size, from its form, which the page's style sheets are
# given for @WINDOW_WIDTH@ and @WINDOW_HEIGHT@.
execute_process(COMMAND "${PYTHON}" "${FORM_PLACES}" --client "${FORM}" OUTPUT_VARIABLE client RESULT_VARIABLE failed)
if(failed OR NOT client MATCHES "^[0-9]+ [0-9]+ ([0-9]+) ([0-9]+)\n$")
  message(FATAL_ERROR "${FORM_PLACES} --client ${FORM} gave no client area: ${client}")
endif()
set(WINDOW_WIDTH ${CMAKE_MATCH_1})
set(WINDOW_HEIGHT ${CMAKE_MATCH_2})

# Every file of PAGE that index.html names in an attribute, and the program's
# .js and .wasm (named there as zorbelinge.js and zorbelinge.wasm, whatever
# the program).
file(READ "${PAGE}/index.html" page)
string(REGEX MATCHALL "=\"[A-Za-z0-9_.-]+\\.(js|css|wasm)\"" named "${page}")
list(REMOVE_DUPLICATES named)
foreach(quoted IN LISTS named)
  string(REGEX REPLACE "^=\"(.*)\"$" "\\1" name "${quoted}")
  if(name STREQUAL "zorbelinge.js")
    set(file "${PROGRAM_JS}")
  elseif(name STREQUAL "zorbelinge.wasm")
    set(file "${PROGRAM_WASM}")
  elseif(EXISTS "${PAGE}/${name}")
    set(file "${PAGE}/${name}")
  else()
    message(FATAL_ERROR "index.html names ${name}, which is neither the program nor a file of ${PAGE}")
  endif()
  get_filename_component(stem "${file}" NAME_WLE)
  get_filename_component(extension "${file}" LAST_EXT)
  if(extension STREQUAL ".css")
    file(READ "${file}" style)
    string(CONFIGURE "${style}" style @ONLY)
    set(file "${SITE}/versioned/${name}")
    file(WRITE "${file}" "${style}")
  endif()
  short_hash("${file}" hash)
  set(versioned "versioned/${stem}.${hash}${extension}")
  file(COPY_FILE "${file}" "${SITE}/${versioned}")
  if(extension STREQUAL ".css")
    file(REMOVE "${file}")
  endif()
  add_to_site("${versioned}")
  # The name, and the empty integrity attribute after it (integrity="" or
  # data-...-integrity="").
  string(REPLACE "." "\\." pattern "${name}")
  string(REGEX REPLACE "=\"${pattern}\"([ \n]+[a-z-]*integrity=)\"\"" "=\"${versioned}\"\\1\"${sri}\"" page "${page}")
  string(REPLACE "=\"${name}\"" "=\"${versioned}\"" page "${page}")
endforeach()
if(page MATCHES "integrity=\"\"")
  message(FATAL_ERROR "index.html has an integrity attribute after no file it names")
endif()
set(TOUCH_ICON "${MASKABLE_ICON}")
# The page counts the program's bytes as they arrive against this, where
# the server does not say how many it sends (compressing them as it sends).
file(SIZE "${PROGRAM_WASM}" PROGRAM_WASM_SIZE)
# Left as it is until the version is known.
set(VERSION "@VERSION@")
string(CONFIGURE "${page}" page @ONLY)

# The version: the hash of the listing, index.html with it (but for the
# version itself) among it.
string(SHA256 hash "${page}")
string(APPEND listing "index.html ${hash}\n")
list(APPEND kept "\"index.html\"")
string(SHA256 VERSION "${listing}")
string(SUBSTRING "${VERSION}" 0 16 VERSION)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${SITE}/index.html" "${page}")

# --- The service worker ---------------------------------------------------
list(SORT kept)
list(JOIN kept ",\n  " FILES)
list(SORT integrities)
list(JOIN integrities ",\n  " INTEGRITIES)
file(READ "${PAGE}/sw.js" worker)
string(CONFIGURE "${worker}" worker @ONLY)
file(WRITE "${SITE}/sw.js" "${worker}")
message(STATUS "Site version ${VERSION} in ${SITE}")
