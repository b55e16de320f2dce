# Cross build for 32-bit Windows with the mingw-w64 toolchain: the program for 32-bit systems and
# for a driver installation that offers only its x86 library.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QM_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Real numbers in double precision, as the 64-bit build computes them: without these the compiler
# keeps intermediates in the x87's 80-bit registers, and a conversion could round otherwise on the
# 32-bit build (the conversions hold it to this with a static_assert). Every x86 processor that
# runs a supported Windows has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
