# Cross-compiles for another processor of Debian (or Raspberry Pi OS) with
# Debian's cross compilers, against the target's packages installed beside
# this machine's own (Debian's multiarch: qt6-base-dev:arm64 and the like).
# ZORBELINGE_CROSS_TRIPLET names the target: aarch64-linux-gnu (arm64),
# arm-linux-gnueabihf (armhf). Qt's tools (moc, uic, rcc) are this
# machine's. scripts/pi uses it, through the presets pi-arm64 and pi-armhf.
#
# The target's programs (the tests) run under qemu-user, the emulator of
# CMAKE_CROSSCOMPILING_EMULATOR; where binfmt_misc has it run them (as
# scripts/pi sets up), the programs the tests start run under it too.
set(CMAKE_SYSTEM_NAME Linux)
# The projects CMake makes to try the compiler read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORBELINGE_CROSS_TRIPLET)
if(ZORBELINGE_CROSS_TRIPLET MATCHES "^aarch64-")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(qemu qemu-aarch64-static)
elseif(ZORBELINGE_CROSS_TRIPLET MATCHES "^arm-")
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
  set(qemu qemu-arm-static)
else()
  message(FATAL_ERROR "ZORBELINGE_CROSS_TRIPLET: '${ZORBELINGE_CROSS_TRIPLET}' is neither aarch64-linux-gnu nor arm-linux-gnueabihf")
endif()

set(CMAKE_C_COMPILER ${ZORBELINGE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZORBELINGE_CROSS_TRIPLET}-g++)
set(PKG_CONFIG_EXECUTABLE ${ZORBELINGE_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "")
find_program(ZORBELINGE_QEMU ${qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORBELINGE_QEMU})
