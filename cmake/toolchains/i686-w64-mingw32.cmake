# 32-bit Windows (i686) with Debian's mingw-w64 cross compiler, posix thread model (std::thread).
# Float arithmetic in SSE registers as on x86-64: x87 would round differently and change frames.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TUNNEL_TARGET_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
