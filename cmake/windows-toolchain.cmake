# Cross-building the Windows x86_64 program with Debian's MinGW-w64 (posix threads), against the
# static libraries of scripts/build-windows-deps:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
#     -DTESSARO_WINDOWS_DEPS=<the libraries' prefix>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TESSARO_WINDOWS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSARO_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSARO_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSARO_WINDOWS_HOST}-windres)

if(NOT TESSARO_WINDOWS_DEPS)
  if(DEFINED ENV{TESSARO_WINDOWS_DEPS})
    set(TESSARO_WINDOWS_DEPS $ENV{TESSARO_WINDOWS_DEPS})
  else()
    set(TESSARO_WINDOWS_DEPS $ENV{HOME}/.cache/tessaro-windows-deps)
  endif()
endif()
set(TESSARO_WINDOWS_DEPS ${TESSARO_WINDOWS_DEPS} CACHE PATH "The prefix of the Windows libraries (scripts/build-windows-deps)")
# try_compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSARO_WINDOWS_HOST} ${TESSARO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${TESSARO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Only system DLLs at run time: the C++ runtime and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
