// Inner loops built for more than one instruction set: the sets, a table of each loop's builds,
// and the build a chosen set runs.
#pragma once

#include <cstdint>
#include <cstring>

// Whether this build has the x86 wide loops (an x86 target and a compiler with GCC's intrinsics
// and target attributes), and whether the processor has the extensions they are built for.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TUNNEL_X86_LOOPS 1
#else
#define TUNNEL_X86_LOOPS 0
#endif

#if TUNNEL_X86_LOOPS
// What the 16-lane loops are compiled for: AVX-512 with its byte and word instructions; and the
// 8-lane ones: AVX2.
#define TUNNEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))
#define TUNNEL_AVX2 __attribute__((target("avx2")))

inline bool processorHasAvx2() { return __builtin_cpu_supports("avx2"); }
// AVX-512 with its byte and word instructions on vectors of every length, which the 16-lane loops
// are built for.
inline bool processorHasAvx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}
#else
inline bool processorHasAvx2() { return false; }
inline bool processorHasAvx512() { return false; }
#endif

// Whether this build has the NEON loops: every 64-bit ARM processor has NEON.
#if defined(__aarch64__) && defined(__ARM_NEON)
#define TUNNEL_NEON_LOOPS 1
#else
#define TUNNEL_NEON_LOOPS 0
#endif

// The sets of loops a run draws with, plainest first; each set takes in the ones before it that
// its processor runs (the x86 sets and the ARM one never meet in one build). The set is chosen
// once at start-up and kept in the records whose loops it picks; every set draws the same frames.
enum class LoopSet : uint8_t { scalar, avx2, avx512, neon };

// The sets built into this program, and their names as the capture's help lists them.
#if TUNNEL_X86_LOOPS
constexpr LoopSet everyLoopSet[] = {LoopSet::scalar, LoopSet::avx2, LoopSet::avx512};
#define TUNNEL_LOOP_SET_CHOICES "scalar|avx2|avx512"
#define TUNNEL_LOOP_SET_WORDS "scalar, avx2 or avx512"
#elif TUNNEL_NEON_LOOPS
constexpr LoopSet everyLoopSet[] = {LoopSet::scalar, LoopSet::neon};
#define TUNNEL_LOOP_SET_CHOICES "scalar|neon"
#define TUNNEL_LOOP_SET_WORDS "scalar or neon"
#else
constexpr LoopSet everyLoopSet[] = {LoopSet::scalar};
#define TUNNEL_LOOP_SET_CHOICES "scalar"
#define TUNNEL_LOOP_SET_WORDS "scalar"
#endif
constexpr int loopSetCount = static_cast<int>(sizeof(everyLoopSet) / sizeof(everyLoopSet[0]));

inline const char* loopSetName(LoopSet set) {
    switch (set) {
    case LoopSet::avx2: return "avx2";
    case LoopSet::avx512: return "avx512";
    case LoopSet::neon: return "neon";
    default: return "scalar";
    }
}

// Whether this build has the set's loops and this processor can run them.
inline bool processorRuns(LoopSet set) {
    switch (set) {
    case LoopSet::avx2: return processorHasAvx2();
    case LoopSet::avx512: return processorHasAvx2() && processorHasAvx512();
    case LoopSet::neon: return TUNNEL_NEON_LOOPS != 0;
    default: return true;
    }
}

// The widest set this processor runs.
inline LoopSet widestLoopSet() {
    for (int i = loopSetCount - 1; i > 0; --i)
        if (processorRuns(everyLoopSet[i])) return everyLoopSet[i];
    return LoopSet::scalar;
}

// The set of that name among this build's; false for any other text.
inline bool loopSetNamed(const char* name, LoopSet& set) {
    for (LoopSet candidate : everyLoopSet) {
        if (std::strcmp(name, loopSetName(candidate)) == 0) {
            set = candidate;
            return true;
        }
    }
    return false;
}

// One build of a loop: its name (for tests and benchmarks), whether this processor runs it and
// the set it belongs to.
template <typename Loop>
struct LoopVariant {
    const char* name;
    Loop loop;
    bool usable;
    LoopSet set;
};

// The build a set runs: the widest usable one of the set or of the sets before it, from a table
// ordered from the plainest (always usable) to the widest.
template <typename Loop, int count>
Loop loopOfSet(const LoopVariant<Loop> (&variants)[count], LoopSet set) {
    for (int i = count - 1; i > 0; --i)
        if (variants[i].usable && variants[i].set <= set) return variants[i].loop;
    return variants[0].loop;
}
