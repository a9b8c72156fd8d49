# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model, whose libstdc++ has std::thread). Used for Qt itself and for the
# program; scripts/windows passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Headers and libraries come from the MinGW tree and from the prefixes given
# (the cross-built Qt), programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The cross-built Qt (scripts/windows names it): its libraries are the
# target's, its tools (moc, uic, rcc) this machine's own Qt's.
if(ZORBELINGE_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZORBELINGE_QT_MINGW}")
  list(APPEND CMAKE_PREFIX_PATH "${ZORBELINGE_QT_MINGW}")
  set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine, whose tools generate code")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()
