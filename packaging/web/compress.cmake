# Puts beside each page, script, style sheet, SVG and the .wasm of the site
# in SITE its compressed copies, which a server sends in its place to a
# browser that takes them (docs/web.md): NAME.gz (gzip) for every browser,
# NAME.br (brotli, a fifth smaller again) for those that ask for it, which
# browsers do over https. Both at their highest level, as they are made once
# and sent to every pupil; neither stores a name or time, so the same files
# give the same copies. Copies of files no longer there go first.
#
#   cmake -DSITE=FOLDER [-DGZIP=gzip] [-DBROTLI=brotli] [-DBROTLI_QUALITY=N] -P compress.cmake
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

file(GLOB_RECURSE old LIST_DIRECTORIES false "${SITE}/*.gz" "${SITE}/*.br")
if(old)
  file(REMOVE ${old})
endif()
file(GLOB_RECURSE compressible LIST_DIRECTORIES false
     "${SITE}/*.html" "${SITE}/*.js" "${SITE}/*.css" "${SITE}/*.wasm" "${SITE}/*.svg")
foreach(file IN LISTS compressible)
  execute_process(COMMAND "${GZIP}" -9 -n -c INPUT_FILE "${file}" OUTPUT_FILE "${file}.gz"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
  # The largest window browsers take (16 MiB): the .wasm is larger than the
  # default 4.
  execute_process(COMMAND "${BROTLI}" --quality=${BROTLI_QUALITY} --lgwin=24 -c INPUT_FILE "${file}" OUTPUT_FILE "${file}.br"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "brotli failed on ${file}")
  endif()
endforeach()
