# Cross build for 32-bit Windows with the mingw-w64 toolchain: the program for 32-bit systems and
# for a driver installation that offers only its x86 library.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QM_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
