# The program for the browser: WebAssembly built with emscripten against the
# Qt that scripts/web builds (the preset "web"). Included for every target,
# the benchmarks' one-label program among them, so that they are built alike.

# Qt's wasm target switches C++ exceptions off; the program reports its
# errors by throwing them. Compiled with them, and linked with them caught:
# emscripten takes the last of its settings, so this one goes at the very
# end of the link line, after Qt's own.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -sDISABLE_EXCEPTION_CATCHING=0")

# A page's program cannot wait in a nested event loop unless it is linked
# with asyncify, which lets it hand the browser its thread back while it
# waits. The program does without: its error dialog is answered by signal
# (app/report/modal_wasm.cpp), which keeps it a third smaller and quicker to
# load (docs/develop/web.md, bench/README.md). For measuring the difference:
option(ZORBELINGE_WEB_ASYNCIFY "Link with asyncify, which nested event loops need in a page" OFF)
if(ZORBELINGE_WEB_ASYNCIFY)
  add_link_options(-sASYNCIFY)
endif()

# A static Qt links the plugins its modules bring into the program: the
# platform's for the browser among them. Qt 6.8 as Debian's source builds it
# leaves their targets out unless asked (QT_SKIP_AUTO_PLUGIN_INCLUSION);
# Qt 6.4 always brings them.
set(QT_SKIP_AUTO_PLUGIN_INCLUSION OFF)

# Only for the web (no code for Node.js or workers).
add_link_options(-sENVIRONMENT=web)

# Built for size: each pupil's browser fetches the program (bench/README.md,
# "What makes it smaller", each measured in the web bench).
# - -Oz, compiled and linked; Qt is built so too (scripts/qt-wasm.sh).
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG")
# - Binaryen's passes again until the program stops shrinking.
add_link_options(-sBINARYEN_EXTRA_PASSES=--converge)
# - emscripten's small allocator: the program makes few, long-lived
#   allocations; a megabyte pasted is a handful of large ones.
add_link_options(-sMALLOC=emmalloc)
# - Every browser the page runs in decodes text with TextDecoder: the
#   runtime carries no decoder of its own.
add_link_options(-sTEXTDECODER=2)
# - WebGL 1 is all Qt's wasm platform asks for (a context of OpenGL ES 2,
#   Qt's default): the runtime's WebGL 2 half goes. After Qt's own setting,
#   which asks for 2.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -sMAX_WEBGL_VERSION=1")

# The page reads and writes the debug log's file through the file system's
# interface; Qt adds it to the runtime's functions it exports for itself.
set(QT_WASM_EXTRA_EXPORTED_METHODS FS)

# No code made at run time: the runtime then has no `new Function` or
# `eval` left, which a school's Content-Security-Policy without
# 'unsafe-eval' refuses (docs/deploy/web.md). The .wasm is the same bytes.
add_link_options(-sDYNAMIC_EXECUTION=0)
