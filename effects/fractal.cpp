#include "effects/fractal.h"

#include <array>

#include "runtime/image_page.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/x86_kernels.h"

namespace retrace {

// The set-up work was done in the x87's extended format. Double precision,
// with the same operations in the same order, gives exactly the same 64,000
// bytes over the show's window (the tests compare whole images against an
// extended-precision rendering), and double is what vector registers hold.
//
// Per test, in this order: a = zr * zr, b = zi * zi, m = a + b; then
// zr' = (cr - b) + a and zi' = 2 * (zr * zi) + ci. The test rounds m to an
// integer, ties to even, and fails when that is above 4, which is exactly
// m > 4.5: 4.5 itself rounds to 4 and passes.

namespace {

constexpr int max_tests = 128;
constexpr double escape_limit = 4.5;

constexpr std::uint8_t colour_for(int passed) {
  return passed == max_tests ? 0 : static_cast<std::uint8_t>(33 + passed);
}

// One row: the real parts of the columns, the row's imaginary part, 320 bytes out.
using RowKernel = void (*)(const double* cr_row, double ci, std::uint8_t* out);

void scalar_row(const double* cr_row, double ci, std::uint8_t* out) {
  for (int x = 0; x < screen_width; ++x) {
    const double cr = cr_row[x];
    double zr = cr;
    double zi = ci;
    int passed = 0;
    for (; passed < max_tests; ++passed) {
      const double a = zr * zr;
      const double b = zi * zi;
      const double m = a + b;
      if (m > escape_limit) break;
      const double product = zr * zi;
      zi = 2.0 * product + ci;
      zr = (cr - b) + a;
    }
    out[x] = colour_for(passed);
  }
}

#ifdef RETRACE_X86_KERNELS

// The vector kernels run Groups registers side by side, so that one
// register's multiplications overlap another's additions (four measured
// fastest for both). A lane that has
// failed its test stops counting but goes on computing (masked out), and the
// group stops when no lane is left counting.

template <int Groups>
void sse2_row(const double* cr_row, double ci, std::uint8_t* out) {
  constexpr int lanes = 2 * Groups;
  static_assert(screen_width % lanes == 0);
  const __m128d limit = _mm_set1_pd(escape_limit);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d civ = _mm_set1_pd(ci);
  for (int x0 = 0; x0 < screen_width; x0 += lanes) {
    __m128d cr[Groups], zr[Groups], zi[Groups], counting[Groups], passed[Groups];
    for (int g = 0; g < Groups; ++g) {
      cr[g] = _mm_loadu_pd(cr_row + x0 + 2 * g);
      zr[g] = cr[g];
      zi[g] = civ;
      counting[g] = _mm_castsi128_pd(_mm_set1_epi32(-1));
      passed[g] = _mm_setzero_pd();
    }
    for (int test = 0; test < max_tests; ++test) {
      __m128d any = _mm_setzero_pd();
      for (int g = 0; g < Groups; ++g) {
        const __m128d a = _mm_mul_pd(zr[g], zr[g]);
        const __m128d b = _mm_mul_pd(zi[g], zi[g]);
        const __m128d m = _mm_add_pd(a, b);
        counting[g] = _mm_and_pd(counting[g], _mm_cmple_pd(m, limit));
        passed[g] = _mm_add_pd(passed[g], _mm_and_pd(counting[g], one));
        any = _mm_or_pd(any, counting[g]);
        const __m128d product = _mm_mul_pd(zr[g], zi[g]);
        zi[g] = _mm_add_pd(_mm_mul_pd(two, product), civ);
        zr[g] = _mm_add_pd(_mm_sub_pd(cr[g], b), a);
      }
      if (_mm_movemask_pd(any) == 0) break;
    }
    alignas(16) double counts[lanes];
    for (int g = 0; g < Groups; ++g) _mm_store_pd(counts + 2 * g, passed[g]);
    for (int l = 0; l < lanes; ++l) out[x0 + l] = colour_for(static_cast<int>(counts[l]));
  }
}

template <int Groups>
[[gnu::target("avx")]] void avx_row(const double* cr_row, double ci, std::uint8_t* out) {
  constexpr int lanes = 4 * Groups;
  static_assert(screen_width % lanes == 0);
  const __m256d limit = _mm256_set1_pd(escape_limit);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d civ = _mm256_set1_pd(ci);
  for (int x0 = 0; x0 < screen_width; x0 += lanes) {
    __m256d cr[Groups], zr[Groups], zi[Groups], counting[Groups], passed[Groups];
    for (int g = 0; g < Groups; ++g) {
      cr[g] = _mm256_loadu_pd(cr_row + x0 + 4 * g);
      zr[g] = cr[g];
      zi[g] = civ;
      counting[g] = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
      passed[g] = _mm256_setzero_pd();
    }
    for (int test = 0; test < max_tests; ++test) {
      __m256d any = _mm256_setzero_pd();
      for (int g = 0; g < Groups; ++g) {
        const __m256d a = _mm256_mul_pd(zr[g], zr[g]);
        const __m256d b = _mm256_mul_pd(zi[g], zi[g]);
        const __m256d m = _mm256_add_pd(a, b);
        counting[g] = _mm256_and_pd(counting[g], _mm256_cmp_pd(m, limit, _CMP_LE_OQ));
        passed[g] = _mm256_add_pd(passed[g], _mm256_and_pd(counting[g], one));
        any = _mm256_or_pd(any, counting[g]);
        const __m256d product = _mm256_mul_pd(zr[g], zi[g]);
        zi[g] = _mm256_add_pd(_mm256_mul_pd(two, product), civ);
        zr[g] = _mm256_add_pd(_mm256_sub_pd(cr[g], b), a);
      }
      if (_mm256_movemask_pd(any) == 0) break;
    }
    alignas(32) double counts[lanes];
    for (int g = 0; g < Groups; ++g) _mm256_store_pd(counts + 4 * g, passed[g]);
    for (int l = 0; l < lanes; ++l) out[x0 + l] = colour_for(static_cast<int>(counts[l]));
  }
}

#endif  // RETRACE_X86_KERNELS

RowKernel row_kernel(FractalKernel kernel) {
  switch (kernel) {
    case FractalKernel::scalar: return scalar_row;
#ifdef RETRACE_X86_KERNELS
    case FractalKernel::sse2: return sse2_row<4>;
    case FractalKernel::avx: return avx_row<4>;
#else
    default: break;
#endif
  }
  return scalar_row;
}

}  // namespace

const char* fractal_kernel_name(FractalKernel kernel) {
  switch (kernel) {
    case FractalKernel::scalar: return "scalar";
    case FractalKernel::sse2: return "sse2";
    case FractalKernel::avx: return "avx";
  }
  return "?";
}

bool fractal_kernel_available(FractalKernel kernel) {
  switch (kernel) {
    case FractalKernel::scalar: return true;
#ifdef RETRACE_X86_KERNELS
    case FractalKernel::sse2: return true;
    case FractalKernel::avx: return __builtin_cpu_supports("avx");
#else
    default: return false;
#endif
  }
  return false;
}

void render_fractal_with(FractalKernel kernel, ImagePage& target, const FractalWindow& window) {
  const RowKernel row = row_kernel(kernel);
  const double step = window.step;
  // Column by column the real part grows by one step, row by row the
  // imaginary part falls by one; over the show's window every such sum is
  // exact, so each value equals left + x * step and top - y * step.
  std::array<double, screen_width> cr_row;
  double cr = window.left;
  for (double& value : cr_row) {
    value = cr;
    cr = cr + step;
  }
  double ci = window.top;
  for (int y = 0; y < screen_height; ++y) {
    row(cr_row.data(), ci, target.data() + y * screen_width);
    ci = ci - step;
  }
}

void render_fractal(ImagePage& target, const FractalWindow& window) {
  static const FractalKernel best = fractal_kernel_available(FractalKernel::avx)    ? FractalKernel::avx
                                    : fractal_kernel_available(FractalKernel::sse2) ? FractalKernel::sse2
                                                                                    : FractalKernel::scalar;
  render_fractal_with(best, target, window);
}

void step_fractal(Show& show) {
  render_fractal(show.draw_page(), show.work.warp.fractal_window);
  // The picture just drawn becomes the map page the warp reads; the old map
  // page becomes the page drawn into and shown.
  const Page drawn = show.roles.draw;
  show.roles.draw = show.roles.map;
  show.roles.show = show.roles.map;
  show.roles.map = drawn;
}

}  // namespace retrace
