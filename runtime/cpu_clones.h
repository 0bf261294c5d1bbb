#pragma once
// RETRACE_AVX2_CLONES before a hot routine: on x86-64 the compiler builds it
// twice, for the baseline instruction set and for AVX2, and the loader picks
// the AVX2 build where the processor has it. Both builds do the same integer
// arithmetic, so the result is the same byte for byte; only the instructions
// differ (wider lanes, broadcasts, element moves). Elsewhere (the browser
// build) the routine is built once.

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define RETRACE_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define RETRACE_AVX2_CLONES
#endif
