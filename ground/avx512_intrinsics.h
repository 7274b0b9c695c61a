// The x86 intrinsics for files that build loops for AVX-512 (TUNNEL_AVX512): x86 builds only.
#pragma once

#include <immintrin.h>

#include "ground/loop_variants.h"

// GCC 12's AVX-512 headers trip its own uninitialised-value warnings on the shifts, in every file
// that uses them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
