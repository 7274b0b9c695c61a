# Fails when a core file includes anything but a standard C++ header, a compiler's SIMD
# intrinsics header or a core file of its own folder or one below it: the core must build on every
# platform unchanged, and its folders form layers. FOLDERS lists the core folders from the lowest
# (the ground every subsystem stands on) to the highest (the run, which alone knows the Demo).
#   cmake -DSOURCE_DIR=<repository> -DFOLDERS=ground,scene,...,run -P check_core_includes.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(standard_headers
  # C++ library
  algorithm any array atomic barrier bit bitset charconv chrono compare complex concepts
  condition_variable coroutine deque exception execution expected filesystem format forward_list
  fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
  limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue
  random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread
  tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
  vector version
  # C library, the C++ way
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  # Compiler intrinsics (guarded by the target's feature macros where they are used)
  xmmintrin.h emmintrin.h pmmintrin.h tmmintrin.h smmintrin.h nmmintrin.h immintrin.h
  arm_neon.h wasm_simd128.h)

set(problems "")
set(checked 0)
foreach(folder IN LISTS FOLDERS)
  list(FIND FOLDERS "${folder}" rank)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(NOT CMAKE_MATCH_1 IN_LIST standard_headers)
          string(APPEND problems "  ${name}: <${CMAKE_MATCH_1}> is not a standard header\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/[^\"]+\"")
        set(included "${CMAKE_MATCH_1}")
        list(FIND FOLDERS "${included}" includedRank)
        if(includedRank EQUAL -1)
          string(APPEND problems "  ${name}: \"${included}/...\" lies outside the core\n")
        elseif(includedRank GREATER rank)
          string(APPEND problems "  ${name}: \"${included}/...\" lies above ${folder}/\n")
        endif()
      else()
        string(APPEND problems "  ${name}: '${line}' names no core folder\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no core files found under ${SOURCE_DIR} in ${FOLDERS}")
endif()
if(problems)
  message(FATAL_ERROR "core files include what the core may not use (folders from the lowest: ${FOLDERS}):\n${problems}")
endif()
message(STATUS "${checked} core files include only standard headers and core files of their folder or below")
