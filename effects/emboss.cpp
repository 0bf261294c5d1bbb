#include "effects/emboss.h"

#include <algorithm>
#include <cstring>

#include "effects/maps.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/x86_kernels.h"

namespace retrace {

namespace {

constexpr int top_copy_bytes = 6400;                // rows 0-19
constexpr std::uint16_t bottom_copy_start = 57281;  // row 179, column 1
constexpr int bottom_copy_bytes = 6400;             // up to row 199, column 0
constexpr int first_lit_row = 20;
constexpr int lit_rows = 159;                       // picture rows 20..178
constexpr int first_lit_column = 1;
constexpr int last_lit_column = 318;

// The lit rows go in groups of eight pixels. A group whose left and right
// neighbours are equal, and whose upper and lower ones too, is flat: every
// difference is 0, so its look-up positions are those of the light itself and
// need not be formed: a run of the light map's row read backwards, or one
// entry eight times where the column leaves 0..255. Pictures are mostly flat
// (the background, the logo's bars), so most groups are copies of eight
// bytes. Between the first and the last group that is not, the positions are
// formed for the whole stretch at once (plain 16-bit arithmetic, which the
// compiler runs many pixels at a time) and the light map is read one pixel at
// a time, for flat groups inside the stretch too.
constexpr int group = 8;
// 39 groups from column 1 on, and a 40th of the last eight columns, 311..318,
// which overlaps the 39th by two columns: lit twice, they get the same bytes
// twice, as the output is read by none of the pass's look-ups.
constexpr int groups = (last_lit_column - first_lit_column + 1) / group + 1;
constexpr int group_column(int g) {
  return g < groups - 1 ? first_lit_column + group * g : last_lit_column + 1 - group;
}

std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint16_t clamp_255(int value) {
  const auto v = static_cast<std::uint16_t>(value);
  return v > 255 ? std::uint16_t{255} : v;
}

// min(value, 255) for unsigned 16-bit values, written as a subtraction of the
// excess so that the compiler can use a saturating subtraction on many lanes.
std::uint16_t at_most_255(std::uint16_t value) {
  const auto excess = static_cast<std::uint16_t>(value > 255 ? value - 255 : 0);
  return static_cast<std::uint16_t>(value - excess);
}

// Columns from..to of one lit row, pixel by pixel: the look-up positions of the
// whole stretch first, then the light-map reads in column order.
// `column_base[x]` is light_x - x.
void light_stretch(const std::uint8_t* src, std::uint8_t* out, const std::uint8_t* light, int row,
                   int from, int to, const std::uint16_t* column_base, std::uint16_t row_base) {
  std::uint16_t look_up[last_lit_column + 1];
  const std::uint8_t* const here = src + row;
  for (int x = from; x <= to; ++x) {
    const auto u = at_most_255(static_cast<std::uint16_t>(column_base[x] + here[x + 1] - here[x - 1]));
    const auto v = at_most_255(static_cast<std::uint16_t>(row_base + here[x - screen_width] - here[x + screen_width]));
    look_up[x] = static_cast<std::uint16_t>(v << 8 | u);
  }
  std::uint8_t* const lit = out + row;
  for (int x = from; x <= to; ++x) lit[x] = light[look_up[x]];
}

// The pass one pixel at a time, for a light map that is also the output page:
// then a pixel may read a light entry that an earlier pixel has just written.
void lit_rows_plain(const ImagePage& src, ImagePage& out, const ImagePage& light, std::int16_t light_x,
                    std::int16_t light_y) {
  for (int r = 0; r < lit_rows; ++r) {
    const int row = screen_width * (first_lit_row + r);
    for (int x = first_lit_column; x <= last_lit_column; ++x) {
      const int i = row + x;
      const int nx = src.bytes[i + 1] - src.bytes[i - 1];
      const int ny = src.bytes[i - screen_width] - src.bytes[i + screen_width];
      const std::uint16_t u = clamp_255(light_x + nx - x);
      const std::uint16_t v = clamp_255(light_y + ny - r);
      out.bytes[i] = light[static_cast<std::uint16_t>(v << 8 | u)];
    }
  }
}

// The lit rows group by group, in plain C++: the baseline processor's way and
// other processors'.
void lit_rows_groups(const ImagePage& src, ImagePage& out, const ImagePage& light, std::int16_t light_x,
                     std::int16_t light_y) {
  const std::uint8_t* const s = src.data();
  const std::uint8_t* const l = light.data();
  std::uint8_t* const o = out.data();
  std::uint16_t column_base[last_lit_column + 1];
  for (int x = first_lit_column; x <= last_lit_column; ++x)
    column_base[x] = static_cast<std::uint16_t>(light_x - x);
  for (int r = 0; r < lit_rows; ++r) {
    const int row = screen_width * (first_lit_row + r);
    const auto row_base = static_cast<std::uint16_t>(light_y - r);
    // The light row that flat pixels of this pass row read.
    const std::uint8_t* const flat_row = l + 256 * clamp_255(light_y - r);
    // Flat groups are copied from each end of the row inwards, up to the
    // first group from either side that is not (or whose columns are
    // mixed); the stretch between is lit pixel by pixel, flat or not.
    const auto copied = [&](int g) {
      const int x = group_column(g);
      const std::uint8_t* const here = s + row + x;
      const bool flat = load8(here + 1) == load8(here - 1) &&
                        load8(here - screen_width) == load8(here + screen_width);
      if (!flat) return false;
      // The flat look-up columns run from light_x - x down to light_x - x - 7.
      const auto column = static_cast<std::int16_t>(light_x - x);
      if (column >= group - 1 && column <= 255) {
        const std::uint64_t run = __builtin_bswap64(load8(flat_row + column - (group - 1)));
        std::memcpy(o + row + x, &run, sizeof run);
        return true;
      }
      if (column < 0 || column > 255 + group - 1) {
        std::memset(o + row + x, flat_row[255], group);  // every column outside 0..255
        return true;
      }
      return false;
    };
    int first_busy = 0;
    while (first_busy < groups && copied(first_busy)) ++first_busy;
    if (first_busy < groups) {
      int last_busy = groups - 1;
      while (last_busy > first_busy && copied(last_busy)) --last_busy;
      light_stretch(s, o, l, row, group_column(first_busy), group_column(last_busy) + group - 1,
                    column_base, row_base);
    }
  }
}

#ifdef RETRACE_X86_KERNELS

// The lit rows with 32 columns per register. A row is written in two coats:
// first every pixel as if flat (a flat pixel's look-up position is that of
// the light itself, so the row is the light row read backwards between the
// columns that stay inside 0..255, and its entry 255 outside them), then the
// stretch from the first pixel that is not flat to the last, whose look-up
// positions are formed 16 at a time and whose light entries are read one by
// one (a gather is slower here) and inserted into a register, 16 per store.
// Pictures are mostly flat around a busy middle, so nearly every pixel of
// the stretch needs its look-up; each row's branches take the same way as
// the row before's but where the stretch ends, so few are mispredicted.

constexpr int block = 32;
constexpr int blocks = 10;  // columns 1..320; columns 319 and 320 are left out
constexpr int run = 16;     // look-ups per register

[[gnu::target("avx2")]] inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
[[gnu::target("avx2")]] inline __m256i load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2")]] inline void store16(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
[[gnu::target("avx2")]] inline void store32(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The 32 bytes from p - 31 up to p, last first.
[[gnu::target("avx2")]] inline __m256i backwards32(const std::uint8_t* p) {
  const __m256i in_lanes = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(load32(p - 31), in_lanes), 0x4E);
}

// Columns 1..318 of `lit` (a lit row) as flat pixels whose light row is
// `flat_row`: flat_row[light_x - x] where that is inside 0..255, else
// flat_row[255]. Columns `inside_from`..`inside_to` are the inside ones.
[[gnu::target("avx2")]] inline void flat_coat(std::uint8_t* lit, const std::uint8_t* flat_row, int light_x,
                                              int inside_from, int inside_to) {
  const __m256i outside = _mm256_set1_epi8(static_cast<char>(flat_row[255]));
  for (int x = first_lit_column; x < last_lit_column + 1 - block; x += block) store32(lit + x, outside);
  store32(lit + last_lit_column + 1 - block, outside);
  const int count = inside_to - inside_from + 1;
  // Column x reads flat_row[light_x - x]: the run is read from its right end.
  const std::uint8_t* const right = flat_row + (light_x - inside_from);
  if (count >= block) {
    int j = 0;
    for (; j + block <= count; j += block) store32(lit + inside_from + j, backwards32(right - j));
    if (j < count) store32(lit + inside_to + 1 - block, backwards32(right - (count - block)));
  } else {
    for (int j = 0; j < count; ++j) lit[inside_from + j] = right[-j];
  }
}

// The 16 look-up positions of columns x..x+15 (`here` points at column x of
// the source row) as 16-bit lanes; `column_base` lane k holds light_x - x - k.
[[gnu::target("avx2")]] inline __m256i positions(const std::uint8_t* here, __m256i column_base, __m256i row_base) {
  const __m256i left = _mm256_cvtepu8_epi16(load16(here - 1));
  const __m256i right = _mm256_cvtepu8_epi16(load16(here + 1));
  const __m256i up = _mm256_cvtepu8_epi16(load16(here - screen_width));
  const __m256i down = _mm256_cvtepu8_epi16(load16(here + screen_width));
  const __m256i limit = _mm256_set1_epi16(255);
  const __m256i u = _mm256_min_epu16(_mm256_add_epi16(column_base, _mm256_sub_epi16(right, left)), limit);
  const __m256i v = _mm256_min_epu16(_mm256_add_epi16(row_base, _mm256_sub_epi16(up, down)), limit);
  return _mm256_or_si256(_mm256_slli_epi16(v, 8), u);
}

// The light entries at 16 positions, in order.
[[gnu::target("avx2")]] inline __m128i entries(const std::uint8_t* light, const std::uint16_t* at) {
  // Two registers of eight, so that the inserts form two chains.
  __m128i a = _mm_cvtsi32_si128(light[at[0]]);
  __m128i b = _mm_cvtsi32_si128(light[at[8]]);
  a = _mm_insert_epi8(a, light[at[1]], 1);
  b = _mm_insert_epi8(b, light[at[9]], 1);
  a = _mm_insert_epi8(a, light[at[2]], 2);
  b = _mm_insert_epi8(b, light[at[10]], 2);
  a = _mm_insert_epi8(a, light[at[3]], 3);
  b = _mm_insert_epi8(b, light[at[11]], 3);
  a = _mm_insert_epi8(a, light[at[4]], 4);
  b = _mm_insert_epi8(b, light[at[12]], 4);
  a = _mm_insert_epi8(a, light[at[5]], 5);
  b = _mm_insert_epi8(b, light[at[13]], 5);
  a = _mm_insert_epi8(a, light[at[6]], 6);
  b = _mm_insert_epi8(b, light[at[14]], 6);
  a = _mm_insert_epi8(a, light[at[7]], 7);
  b = _mm_insert_epi8(b, light[at[15]], 7);
  return _mm_unpacklo_epi64(a, b);
}

[[gnu::target("avx2")]] void lit_rows_avx2(const ImagePage& src, ImagePage& out, const ImagePage& light,
                                          std::int16_t light_x, std::int16_t light_y) {
  const std::uint8_t* const s = src.data();
  const std::uint8_t* const l = light.data();
  std::uint8_t* const o = out.data();
  // The columns whose flat look-up column light_x - x is inside 0..255 (the
  // 16-bit difference is in -33,086..32,766, so it wraps into 0..255 nowhere).
  const int inside_from = std::max(first_lit_column, light_x - 255);
  const int inside_to = std::min(last_lit_column, static_cast<int>(light_x));
  // Lane k of 16 columns from x holds light_x - x - k once x is added.
  const __m256i lane_columns = _mm256_sub_epi16(
      _mm256_set1_epi16(light_x), _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  alignas(32) std::uint16_t at[last_lit_column + 1 + run];
  for (int r = 0; r < lit_rows; ++r) {
    const int row = screen_width * (first_lit_row + r);
    const std::uint8_t* const here = s + row;
    std::uint8_t* const lit = o + row;
    // Bit k of busy[b]: column 1 + 32b + k is not flat.
    std::uint32_t busy[blocks];
    for (int b = 0; b < blocks; ++b) {
      const std::uint8_t* const p = here + first_lit_column + block * b;
      const __m256i same_x = _mm256_cmpeq_epi8(load32(p - 1), load32(p + 1));
      const __m256i same_y = _mm256_cmpeq_epi8(load32(p - screen_width), load32(p + screen_width));
      busy[b] = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(same_x, same_y)));
    }
    busy[blocks - 1] &= 0x3FFFFFFF;  // columns 319 and 320
    std::uint32_t busy_blocks = 0;   // bit b: busy[b] is not 0
    for (int b = 0; b < blocks; ++b) busy_blocks |= static_cast<std::uint32_t>(busy[b] != 0) << b;
    const std::uint8_t* const flat_row = l + 256 * clamp_255(light_y - r);
    flat_coat(lit, flat_row, light_x, inside_from, inside_to);
    if (busy_blocks == 0) continue;
    const int first_block = __builtin_ctz(busy_blocks);
    const int last_block = 31 - __builtin_clz(busy_blocks);
    const int first = first_lit_column + block * first_block + __builtin_ctz(busy[first_block]);
    const int last = first_lit_column + block * last_block + 31 - __builtin_clz(busy[last_block]);
    // Runs of 16 from `first`; the last run ends at `last` (or starts at
    // column 1), overlapping the one before: lit twice, to the same bytes.
    const int runs = (last - first + run) / run;
    const int final_start = std::max(first_lit_column, last + 1 - run);
    const __m256i row_base = _mm256_set1_epi16(static_cast<short>(light_y - r));
    for (int k = 0; k < runs; ++k) {
      const int x = k < runs - 1 ? first + run * k : final_start;
      const __m256i column_base = _mm256_sub_epi16(lane_columns, _mm256_set1_epi16(static_cast<short>(x)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(at + run * k), positions(here + x, column_base, row_base));
    }
    for (int k = 0; k < runs; ++k) {
      const int x = k < runs - 1 ? first + run * k : final_start;
      store16(lit + x, entries(l, at + run * k));
    }
  }
}

#endif  // RETRACE_X86_KERNELS

}  // namespace

const char* emboss_kernel_name(EmbossKernel kernel) {
  switch (kernel) {
    case EmbossKernel::portable: return "portable";
    case EmbossKernel::avx2: return "avx2";
  }
  return "?";
}

bool emboss_kernel_available(EmbossKernel kernel) {
  switch (kernel) {
    case EmbossKernel::portable: return true;
#ifdef RETRACE_X86_KERNELS
    case EmbossKernel::avx2: return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
  }
  return false;
}

void emboss_pass_with(EmbossKernel kernel, const ImagePage& src, ImagePage& out, const ImagePage& light,
                      std::int16_t light_x, std::int16_t light_y) {
  std::copy_n(src.data(), top_copy_bytes, out.data());
  if (&out == &light) {
    lit_rows_plain(src, out, light, light_x, light_y);
  } else {
    switch (kernel) {
#ifdef RETRACE_X86_KERNELS
      case EmbossKernel::avx2: lit_rows_avx2(src, out, light, light_x, light_y); break;
#endif
      default: lit_rows_groups(src, out, light, light_x, light_y); break;
    }
  }
  std::copy_n(src.data() + bottom_copy_start, bottom_copy_bytes, out.data() + bottom_copy_start);
}

void emboss_pass(const ImagePage& src, ImagePage& out, const ImagePage& light,
                 std::int16_t light_x, std::int16_t light_y) {
  static const EmbossKernel best =
      emboss_kernel_available(EmbossKernel::avx2) ? EmbossKernel::avx2 : EmbossKernel::portable;
  emboss_pass_with(best, src, out, light, light_x, light_y);
}

void step_emboss_setup(Show& show) {
  EmbossState& emboss = show.work.emboss;
  emboss.emboss_enabled = static_cast<std::uint8_t>(emboss.emboss_enabled + 1);
  show.page_c.bytes.fill(0);
  if (emboss.radial_light_map) {
    make_radial_map(show.page_d);
  } else {
    make_xor_map(show.page_d);
  }
}

void emboss_frame(Show& show) {
  EmbossState& emboss = show.work.emboss;
  emboss.light_x = emboss_light_x;
  emboss.light_y = emboss_light_y;
  emboss_pass(show.draw_page(), show.page_c, show.page_d, emboss.light_x, emboss.light_y);
  // From now on the screen shows the lit picture; this first present does not
  // wait for the retrace, the frame tail presents page_c again after it.
  show.roles.show = Page::c;
  show.platform.present(show.page_c);
}

}  // namespace retrace
