# Cross-compiles for 32-bit Windows with Debian's mingw-w64.
#
# KELVORN_THREAD_MODEL picks the compiler flavour: "posix" (the default) has std::mutex, which
# GoogleTest needs, but drags in winpthreads, whose GetTickCount64 Windows XP lacks; "win32"
# builds the program that ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KELVORN_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
