# Cross-build for 32-bit Windows with Debian's MinGW-w64 toolchain
# (g++-mingw-w64-i686).  The -posix compilers are used: GoogleTest needs the
# C++ thread support that the -win32 thread model lacks.
#
# Programs are linked with -static, so neither the DLL nor the test programs
# need the toolchain's runtime DLLs (libgcc, libstdc++, libwinpthread): they
# import only Windows system DLLs.  When Wine is installed, CTest runs the
# test programs through it, in a Wine prefix inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(GCLKGAMMA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${GCLKGAMMA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GCLKGAMMA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GCLKGAMMA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GCLKGAMMA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(GCLKGAMMA_WINE NAMES wine)
  if(GCLKGAMMA_WINE)
    # WINEDLLOVERRIDES keeps Wine from offering to install Mono and Gecko
    # when it creates the prefix.
    set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;WINEDEBUG=-all;WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDLLOVERRIDES=mscoree,mshtml=;${GCLKGAMMA_WINE}")
  endif()
endif()
