# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers are named on purpose: the unsuffixed ones are the win32 thread
# model, which has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QOVRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QOVRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOVRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QOVRA_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QOVRA_MINGW_PREFIX})
# The cross-built libraries (PCRE2, GoogleTest) and the WebView2 SDK live in
# one prefix outside the source tree; scripts/windows-deps.sh makes it and
# prints it, for -DQOVRA_WINDOWS_DEPS=<folder>.
if(NOT QOVRA_WINDOWS_DEPS AND DEFINED ENV{QOVRA_WINDOWS_DEPS})
  set(QOVRA_WINDOWS_DEPS $ENV{QOVRA_WINDOWS_DEPS} CACHE PATH "The Windows build's libraries and SDK")
endif()
if(QOVRA_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QOVRA_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests of the Windows build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
