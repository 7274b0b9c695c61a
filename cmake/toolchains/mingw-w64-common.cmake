# What both Windows targets share: the -posix compilers, the target's own root, one static
# executable that needs no runtime DLL beside it. Included after a target sets its own flags.
set(CMAKE_C_COMPILER ${TUNNEL_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TUNNEL_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TUNNEL_TARGET_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TUNNEL_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The C runtime's own printf (msvcrt) lacks C99 conversions such as %zu and %lld; mingw-w64's
# standard-conforming one takes its place in every file.
# (CMake reads a toolchain file more than once: the flag is added once.)
if(NOT CMAKE_CXX_FLAGS_INIT MATCHES "__USE_MINGW_ANSI_STDIO")
  string(APPEND CMAKE_C_FLAGS_INIT " -D__USE_MINGW_ANSI_STDIO=1")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -D__USE_MINGW_ANSI_STDIO=1")
endif()
