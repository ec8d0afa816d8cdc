# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win64 --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
#
# The posix flavour of the compiler is the one whose C++ runtime has
# std::thread and std::mutex. Everything is linked statically against the
# MinGW runtime (libstdc++, libgcc, libwinpthread): the DLLs and programs
# built here then import only Windows' own system DLLs, run on any Windows
# x64 machine as they are, and run under wine without a search path for the
# cross compiler's runtime DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELOCITOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELOCITOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELOCITOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELOCITOR_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come from the MinGW sysroot only,
# never from the build machine's /usr; programs run during the build
# (cmake, bash) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${VELOCITOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
