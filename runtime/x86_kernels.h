#pragma once
// Where hot routines may use x86 vector instructions. They never change the
// arithmetic, only the instructions that do it, so every build gives the same
// bytes.
//
// RETRACE_X86_KERNELS: defined where x86 intrinsics (<immintrin.h>) exist.
// Routines with hand-written kernels (the fractal, the emboss pass) compile
// them only then and choose at run time what the processor has; elsewhere
// (the browser build) they keep their portable kernel alone.
//
// RETRACE_AVX2_CLONES, before a routine: on x86-64 the compiler builds it
// twice, for the baseline instruction set and for AVX2, and the loader picks
// the AVX2 build where the processor has it (wider lanes, broadcasts, element
// moves). Elsewhere, and where the build asks for none (RETRACE_NO_CPU_CLONES:
// the thread sanitizer's build), the routine is built once.

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define RETRACE_X86_KERNELS 1
#include <immintrin.h>
#endif

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__) && !defined(RETRACE_NO_CPU_CLONES)
#define RETRACE_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define RETRACE_AVX2_CLONES
#endif
