// Inner loops built for more than one instruction set: a table of them, and the one to run.
#pragma once

// One build of a loop: its name (for tests and benchmarks) and whether this processor runs it.
template <typename Loop>
struct LoopVariant {
    const char* name;
    Loop loop;
    bool usable;
};

// The widest usable loop of a table ordered from the plainest (always usable) to the widest.
template <typename Loop, int count>
Loop widestUsable(const LoopVariant<Loop> (&variants)[count]) {
    for (int i = count - 1; i > 0; --i)
        if (variants[i].usable) return variants[i].loop;
    return variants[0].loop;
}

// Whether this build has the x86 wide loops (an x86 target and a compiler with GCC's intrinsics
// and target attributes), and whether the processor has the extensions they are built for.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TUNNEL_X86_LOOPS 1
#else
#define TUNNEL_X86_LOOPS 0
#endif

#if TUNNEL_X86_LOOPS
// What the 16-lane loops are compiled for: AVX-512 with its byte and word instructions.
#define TUNNEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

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
