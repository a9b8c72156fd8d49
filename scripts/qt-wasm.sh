# Sourced by scripts/web: Qt for the browser (WebAssembly), built once with
# Debian's emscripten from Debian's own source of the Qt that this machine
# has, and kept in a cache outside the tree. A later run finds it there in a
# moment.
#
# Static libraries (the only kind Qt builds for wasm) without threads, and
# of those only what the program needs: Core, Gui, OpenGL (through which
# the wasm platform paints, as WebGL) and Widgets, optimized for size, with
# the widgets, dialogs and text formats the program never shows left out.
# Qt's own tools (moc, uic, rcc) are this machine's.

source "$(dirname "${BASH_SOURCE[0]}")/qt-source.sh"

qt_wasm_emscripten_version() {
  NODE_PATH=/usr/share/nodejs emcc -dumpversion
}

# The build's own revision: raised whenever the options below or the
# patched source (scripts/qt-patches/: common/ and wasm/) change, so that a
# Qt built before is not taken for this one (not where the patched source
# stays the same bytes).
qt_wasm_revision=3

# Prints the folder the wasm Qt is installed in: one per Qt version,
# emscripten version and revision, so that a change of any builds a new one.
qt_wasm_prefix() {
  echo "$(cache_root)/qt-$(qt_source_version)-wasm-emscripten-$(qt_wasm_emscripten_version)-r$qt_wasm_revision"
}

# What emscripten and Qt's CMake files need to find of each other, for
# building Qt (the preset "web" sets the same for building the program).
# Debian's emcc runs its JavaScript parts with the system's Node, which must
# look for their modules (acorn) where Debian puts them. Qt's CMake looks
# for an emsdk, the folder layout of emscripten's own installer, under
# $EMSDK: a stand-in in Qt's folder points it to Debian's emscripten.
qt_wasm_environment() {
  local prefix=$1
  export NODE_PATH=/usr/share/nodejs EMSCRIPTEN=/usr/share/emscripten EMSDK=$prefix/emsdk
  # Saves emcc checking its tools at every call, about a second each.
  export EMCC_SKIP_SANITY_CHECK=1
  # emcc runs with the system's Python, which Debian's emscripten is made
  # for, rather than whatever python3 comes first on the PATH: a version
  # manager's stand-in there (pyenv's) takes more than half a second a call.
  [ ! -x /usr/bin/python3 ] || export EMSDK_PYTHON=/usr/bin/python3
}

qt_wasm_make_emsdk() {
  local emsdk=$1/emsdk
  mkdir -p "$emsdk/upstream/emscripten" &&
    echo "EMSCRIPTEN_ROOT = 'upstream/emscripten'" >"$emsdk/.emscripten" &&
    ln -sfn "$(command -v emcc)" "$emsdk/upstream/emscripten/emcc" &&
    ln -sfn "$EMSCRIPTEN/cmake" "$emsdk/upstream/emscripten/cmake"
}

# What Qt for the browser is built as: static libraries (the only kind Qt
# builds for wasm) without threads, OpenGL ES 2 (WebGL, through which the
# wasm platform paints), optimized for size. Without SSE2, which Qt would
# map to WebAssembly's SIMD instructions in the program's code: browsers
# without them (Safari before 16.4, on iPads that get no newer system)
# could not load it.
qt_wasm_options=(
  -DQT_QMAKE_TARGET_MKSPEC=wasm-emscripten
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_thread=OFF -DFEATURE_testlib=OFF -DINPUT_opengl=es2
  -DFEATURE_optimize_size=ON -DFEATURE_sse2=OFF
)

# What the page leaves out of Qt, each with why it has no use for it. What
# the window and the error dialog use stays, and what a line edit offers a
# user (its context menu, undo, drag and drop, the clipboard), what the
# page's mirror reads (accessibility), right-to-left text and the input of
# on-screen keyboards (input methods). Where Qt's source needs a change for
# it, or leaves out more with it, the patch says so (scripts/qt-patches/wasm/).
qt_wasm_left_out=(
  # Widgets: the window has labels, line edits and push buttons, its dialog
  # is a message box (QMessageBox, with a scroll area where its text is too tall)
  -DFEATURE_mainwindow=OFF -DFEATURE_menubar=OFF -DFEATURE_toolbar=OFF  # a plain window
  -DFEATURE_statusbar=OFF -DFEATURE_dockwidget=OFF -DFEATURE_mdiarea=OFF  # (a plain window)
  -DFEATURE_itemviews=OFF         # no list, table, tree, combo box or completer
  -DFEATURE_columnview=OFF -DFEATURE_treewidget=OFF -DFEATURE_listwidget=OFF -DFEATURE_tablewidget=OFF
  -DFEATURE_datawidgetmapper=OFF -DFEATURE_undoview=OFF  # (item views)
  -DFEATURE_tabbar=OFF -DFEATURE_tabwidget=OFF -DFEATURE_toolbox=OFF  # no tabs
  -DFEATURE_groupbox=OFF -DFEATURE_buttongroup=OFF  # no frames or groups of buttons
  -DFEATURE_spinbox=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_calendarwidget=OFF  # numbers are typed
  -DFEATURE_progressbar=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF  # results are text
  -DFEATURE_textedit=OFF -DFEATURE_textbrowser=OFF -DFEATURE_syntaxhighlighter=OFF  # one line each
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF  # no scenes, no effects
  -DFEATURE_keysequenceedit=OFF -DFEATURE_fontcombobox=OFF  # no settings
  -DFEATURE_commandlinkbutton=OFF  # plain buttons
  -DFEATURE_splashscreen=OFF      # the page shows the start
  -DFEATURE_whatsthis=OFF         # no help mode
  -DFEATURE_sizegrip=OFF          # a page's window is sized by the page
  -DFEATURE_style_windows=OFF     # the page uses Fusion
  -DFEATURE_effects=OFF           # no fading or sliding menus and tool tips
  # Dialogs: the program's one dialog is a message box
  -DFEATURE_colordialog=OFF -DFEATURE_filedialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_progressdialog=OFF
  -DFEATURE_inputdialog=OFF -DFEATURE_errormessage=OFF -DFEATURE_wizard=OFF
  # Text: every label and the dialog are plain text (Qt::PlainText)
  -DFEATURE_texthtmlparser=OFF -DFEATURE_cssparser=OFF -DFEATURE_style_stylesheet=OFF  # no HTML, no style sheets
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF  # no documents
  -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF  # the line edit has undo of its own
  -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF -DFEATURE_islamiccivilcalendar=OFF  # no dates
  # Files and formats: a page reads nothing of its own but its icon (PNG)
  -DFEATURE_settings=OFF          # no qt.conf, no settings
  -DFEATURE_xmlstream=OFF         # no XML
  -DFEATURE_mimetype_database=OFF # only QIcon asks it, for file names without a suffix
  -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_ico=OFF  # no printing, animations or .ico files
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF  # (the icon is PNG)
  -DFEATURE_filesystemwatcher=OFF # the page's files do not change under it
  -DFEATURE_sha3_fast=OFF         # SHA-3 at its smallest: nothing in a page hashes with it
  # What a page has no system for
  -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_sessionmanager=OFF
  -DFEATURE_systemtrayicon=OFF
)

# Sets QT_WASM to Qt for wasm, building it first where the cache has none,
# and sets up the environment that emscripten and Qt's CMake files need.
ensure_qt_wasm() {
  QT_WASM=$(qt_wasm_prefix)
  qt_wasm_environment "$QT_WASM"
  cache_build_once "$QT_WASM" "Qt $(qt_source_version) for the browser (15 to 25 minutes on 2 cores)" \
    qt_wasm_make "$QT_WASM"
}

# Fetches, patches (scripts/qt-patches/series: for Qt for the browser, the
# line edit's change, its platform without fonts of its own and what the
# page does not use) and builds Qt into $1, in $WORK.
qt_wasm_make() {
  local prefix=$1
  qt_source_ready "$WORK" wasm &&
    qt_wasm_make_emsdk "$prefix" &&
    qt_configure_and_build "$WORK/qtbase" "$WORK/build" "$prefix" \
      -DCMAKE_TOOLCHAIN_FILE="$EMSCRIPTEN/cmake/Modules/Platform/Emscripten.cmake" \
      "${qt_wasm_options[@]}" "${qt_wasm_left_out[@]}"
}
