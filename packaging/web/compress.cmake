# Puts beside each page, script, style sheet, SVG and the .wasm of the site
# in SITE its compressed copies, which a server sends in its place to a
# browser that takes them (docs/deploy/web.md): NAME.gz (gzip) for every browser,
# NAME.br (brotli, a fifth smaller again) for those that ask for it, which
# browsers do over https. Both at their highest level, as they are made once
# and sent to every pupil; neither stores a name or time, so the same files
# give the same copies. Copies of files no longer there go first.
#
#   cmake -DSITE=FOLDER [-DGZIP=gzip] [-DBROTLI=brotli] [-DBROTLI_QUALITY=N] [-DKEPT=FOLDER] -P compress.cmake
#
# With KEPT, the copies are kept there too, by their file's hash, and taken
# from there for a file of the same contents: brotli's highest quality takes
# half a minute for the .wasm, which a build that has not changed it need
# not spend again. Copies no file of SITE had this time go from KEPT.
#
# package.cmake runs it on the site it packs; the web tests on a site they
# make as a rebuild would, at a lower brotli quality (BROTLI_QUALITY, 0 to
# 11, the highest by default), which takes seconds rather than a minute for
# the .wasm and makes the same files.

cmake_policy(VERSION 3.25)

if(NOT DEFINED SITE)
  message(FATAL_ERROR "compress.cmake needs -DSITE=...")
endif()
if(NOT GZIP)
  find_program(GZIP gzip REQUIRED)
endif()
if(NOT BROTLI)
  find_program(BROTLI brotli REQUIRED)
endif()
if(NOT DEFINED BROTLI_QUALITY)
  set(BROTLI_QUALITY 11)
endif()

if(KEPT)
  file(MAKE_DIRECTORY "${KEPT}")
endif()
file(GLOB_RECURSE old LIST_DIRECTORIES false "${SITE}/*.gz" "${SITE}/*.br")
if(old)
  file(REMOVE ${old})
endif()
file(GLOB_RECURSE compressible LIST_DIRECTORIES false
     "${SITE}/*.html" "${SITE}/*.js" "${SITE}/*.css" "${SITE}/*.wasm" "${SITE}/*.svg")
set(used "")
foreach(file IN LISTS compressible)
  if(KEPT)
    file(SHA256 "${file}" hash)
    set(gz "${KEPT}/${hash}.gz")
    set(br "${KEPT}/${hash}-${BROTLI_QUALITY}.br")
    list(APPEND used "${gz}" "${br}")
  else()
    set(gz "${file}.gz")
    set(br "${file}.br")
  endif()
  if(NOT EXISTS "${gz}")
    execute_process(COMMAND "${GZIP}" -9 -n -c INPUT_FILE "${file}" OUTPUT_FILE "${gz}.new"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip failed on ${file}")
    endif()
    file(RENAME "${gz}.new" "${gz}")
  endif()
  # The largest window browsers take (16 MiB): the .wasm is larger than the
  # default 4.
  if(NOT EXISTS "${br}")
    execute_process(COMMAND "${BROTLI}" --quality=${BROTLI_QUALITY} --lgwin=24 -c INPUT_FILE "${file}"
                    OUTPUT_FILE "${br}.new" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli failed on ${file}")
    endif()
    file(RENAME "${br}.new" "${br}")
  endif()
  if(KEPT)
    file(COPY_FILE "${gz}" "${file}.gz")
    file(COPY_FILE "${br}" "${file}.br")
  endif()
endforeach()
if(KEPT)
  file(GLOB kept LIST_DIRECTORIES false "${KEPT}/*")
  list(REMOVE_ITEM kept ${used})
  if(kept)
    file(REMOVE ${kept})
  endif()
endif()
