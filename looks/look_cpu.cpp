#include "looks/look_cpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/x86_kernels.h"

namespace retrace {

namespace {

// Shares as 256ths, the dropped ones left out and the rest first, so that a
// tap of one picture pixel has it at [0] with the whole weight.
CpuTap to_cpu_tap(const AxisTaps& taps, int picture_pixels) {
  int weights[3];
  for (int t = 0; t < 3; ++t) weights[t] = static_cast<int>(std::lrint(taps.share[t] * 256.0f));
  if (taps.share[2] == 0) {
    // Two taps, as a texture unit blends them: the second's weight rounded
    // (halves up), the first's what is left.
    weights[1] = static_cast<int>(std::floor(taps.share[1] * 256.0f + 0.5f));
    weights[0] = 256 - weights[1];
  } else {
    // The middle one takes what rounding the others left over.
    weights[1] = 256 - weights[0] - weights[2];
  }
  CpuTap tap;
  int n = 0;
  for (int t = 0; t < 3; ++t) {
    if (weights[t] <= 0) continue;
    tap.index[n] = static_cast<std::uint16_t>(std::clamp(taps.first + t, 0, picture_pixels - 1));
    tap.weight[n] = static_cast<std::uint16_t>(weights[t]);
    ++n;
  }
  for (; n < 3; ++n) {
    tap.index[n] = 0;
    tap.weight[n] = 0;
  }
  return tap;
}

// The pixels look's texture read: the picture pixel under the screen
// pixel's centre; a centre on a boundary takes the pixel after it.
CpuTap nearest_tap(int picture_pixels, int screen_pixels, int screen_index) {
  CpuTap tap;
  const std::int64_t under = (2 * std::int64_t{screen_index} + 1) * picture_pixels / (2 * std::int64_t{screen_pixels});
  tap.index[0] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(under, 0, picture_pixels - 1));
  return tap;
}

constexpr int picture_row_bytes = picture_columns * 4;

double sinc(double x) { return x < 1e-4 ? 1.0 : std::sin(x) / x; }

// Each picture row across the rectangle: for each screen column and byte,
// the taps' bytes by their weights, in 256ths of a level.
RETRACE_AVX2_CLONES
void stretch_across(const CpuTap* columns, int count, const std::uint8_t* source, bool bilinear, std::uint16_t* out) {
  for (int x = 0; x < count; ++x) {
    const CpuTap& t = columns[x];
    const std::uint8_t* a = source + t.index[0] * 4;
    const std::uint8_t* b = source + t.index[1] * 4;
    const std::uint8_t* c = source + t.index[2] * 4;
    if (bilinear) {
      // A texture unit's blend of two: rounded to a level across, and again down.
      for (int k = 0; k < 4; ++k)
        out[x * 4 + k] = static_cast<std::uint16_t>(((a[k] * t.weight[0] + b[k] * t.weight[1] + 128u) >> 8) << 8);
      continue;
    }
    for (int k = 0; k < 4; ++k)
      out[x * 4 + k] = static_cast<std::uint16_t>(a[k] * t.weight[0] + b[k] * t.weight[1] + c[k] * t.weight[2]);
  }
}

// A screen row that takes one picture row: its stretched levels rounded.
RETRACE_AVX2_CLONES
void round_down(const std::uint16_t* across, int count, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>((across[i] + 128u) >> 8);
}

// A screen row that takes two or three: their blend, rounded.
RETRACE_AVX2_CLONES
void blend_down(const std::uint16_t* r0, std::uint32_t w0, const std::uint16_t* r1, std::uint32_t w1,
                const std::uint16_t* r2, std::uint32_t w2, bool bilinear, int count, std::uint8_t* out) {
  if (bilinear) {
    for (int i = 0; i < count; ++i) {
      const unsigned a = r0[i] >> 8u, b = r1[i] >> 8u;
      out[i] = static_cast<std::uint8_t>((a * w0 + b * w1 + 128u) >> 8);
    }
    return;
  }
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<std::uint8_t>((r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + 32768u) >> 16);
}

// The same for the crt look, in quarter levels.
constexpr unsigned quarter_shift = 8 - 2;
static_assert(crt_level_steps == 1 << (8 - quarter_shift));
RETRACE_AVX2_CLONES
void round_down_quarters(const std::uint16_t* across, int count, std::uint16_t* out) {
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<std::uint16_t>((across[i] + (1u << (quarter_shift - 1))) >> quarter_shift);
}
RETRACE_AVX2_CLONES
void blend_down_quarters(const std::uint16_t* r0, std::uint32_t w0, const std::uint16_t* r1, std::uint32_t w1,
                         const std::uint16_t* r2, std::uint32_t w2, bool bilinear, int count, std::uint16_t* out) {
  constexpr unsigned shift = 8 + quarter_shift;
  if (bilinear) {
    // The rows hold whole levels (stretch_across); their blend is rounded to one.
    for (int i = 0; i < count; ++i) {
      const unsigned a = r0[i] >> 8u, b = r1[i] >> 8u;
      out[i] = static_cast<std::uint16_t>(((a * w0 + b * w1 + 128u) >> 8) << (8 - quarter_shift));
    }
    return;
  }
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<std::uint16_t>((r0[i] * w0 + r1[i] * w1 + r2[i] * w2 + (1u << (shift - 1))) >> shift);
}

// The crt look's levels through the row's tables, but for the alpha byte,
// which is opaque. `count` is in pixels.
void crt_through_tables(const std::uint16_t* levels, const std::uint16_t* table_of_byte, const std::uint8_t* tables,
                        const ColourLayout& layout, int count, std::uint8_t* out) {
  const int r = layout.red, g = layout.green, b = layout.blue, a = layout.alpha;
  for (int x = 0; x < count; ++x, levels += 4, table_of_byte += 4, out += 4) {
    out[r] = tables[table_of_byte[r] + levels[r]];
    out[g] = tables[table_of_byte[g] + levels[g]];
    out[b] = tables[table_of_byte[b] + levels[b]];
    out[a] = 255;
  }
}

// The crt look at one screen row: the beam's harmonics at this size, and
// where the row is on its line.
struct CrtRow {
  double first, second, c;
};

CrtRow crt_row(int row, int rect_h) {
  constexpr double pi = 3.14159265358979323846;
  const double line = rect_h / crt_beam_lines;  // screen pixels per beam line
  CrtRow r;
  r.first = crt_beam_depth * std::clamp(line - 2.0, 0.0, 1.0) * sinc(pi / line);
  r.second = crt_beam_edge * std::clamp(line / 2.0 - 2.0, 0.0, 1.0) * sinc(2.0 * pi / line);
  r.c = std::cos(4.0 * pi * (row + 0.5) * picture_rows / rect_h);
  return r;
}


}  // namespace

std::vector<CpuTap> cpu_look_taps(Look look, bool along_lines, int picture_pixels, int screen_pixels) {
  std::vector<CpuTap> taps(static_cast<std::size_t>(std::max(screen_pixels, 0)));
  for (int i = 0; i < screen_pixels; ++i) {
    CpuTap& tap = taps[static_cast<std::size_t>(i)];
    if (look == Look::pixels) tap = nearest_tap(picture_pixels, screen_pixels, i);
    else if (look == Look::crt && along_lines)
      tap = to_cpu_tap(area_taps(picture_pixels, screen_pixels, i, static_cast<float>(crt_spot_span)),
                       picture_pixels);
    else tap = to_cpu_tap(sharp_taps(picture_pixels, screen_pixels, i), picture_pixels);
  }
  return taps;
}


CpuLookPlan make_cpu_look_plan(Look look, ColourLayout layout, int surface_w, int surface_h, const ScreenRect& rect) {
  CpuLookPlan plan;
  plan.look = look;
  plan.layout = layout;
  plan.surface_w = surface_w;
  plan.surface_h = surface_h;
  plan.rect = rect;
  plan.columns = cpu_look_taps(look, true, picture_columns, rect.w);
  plan.rows = cpu_look_taps(look, false, picture_rows, rect.h);
  plan.bilinear = look != Look::pixels && rect.w >= picture_columns && rect.h >= picture_rows;
  const auto row_bytes = static_cast<std::size_t>(std::max(rect.w, 0)) * 4;
  plan.across.resize(row_bytes * picture_rows);
  plan.row.resize(row_bytes);
  if (look == Look::crt) {
    constexpr int n = crt_table_size;
    plan.crt_levels.resize(static_cast<std::size_t>(std::max(rect.h, 0)) * 3 * n);
    std::vector<double> lights(n);
    for (int q = 0; q < n; ++q) {
      const double l = static_cast<double>(q) / crt_level_steps / 255.0;
      lights[static_cast<std::size_t>(q)] = l * l;
    }
    const double own_mask = 3.0 / (1.0 + 2.0 * crt_mask_other), other_mask = crt_mask_other * own_mask;
    for (int y = 0; y < rect.h; ++y) {
      std::uint8_t* tables = plan.crt_levels.data() + static_cast<std::size_t>(y) * 3 * n;
      // The shader's steps (look_shader.glsl) in double precision, what
      // depends on the level alone out of the loop: a window's first
      // picture waits for these tables.
      const CrtRow row = crt_row(y, rect.h);
      const double down = row.first * row.c, edge = row.second * (2.0 * row.c * row.c - 1.0);
      for (int q = 0; q < n; ++q) {
        const double light = lights[static_cast<std::size_t>(q)], narrow = 1.0 - crt_beam_spread * light;
        const double lit = light * (1.0 - down * narrow + edge * narrow * narrow) * crt_level_gain;
        tables[q] = static_cast<std::uint8_t>(std::sqrt(std::min(lit * own_mask, 1.0)) * 255.0 + 0.5);
        tables[n + q] = static_cast<std::uint8_t>(std::sqrt(std::min(lit * other_mask, 1.0)) * 255.0 + 0.5);
        tables[2 * n + q] = 255;
      }
    }
    // The grille: red, green and blue stripes one screen column each, from
    // the surface's left edge (red on columns 0, 3, 6, ...).
    plan.crt_table_of_byte.resize(row_bytes);
    for (int x = 0; x < rect.w; ++x) {
      const int stripe = (rect.x + x) % 3;  // 0 red, 1 green, 2 blue
      const std::uint8_t own = stripe == 0 ? layout.red : stripe == 1 ? layout.green : layout.blue;
      for (int k = 0; k < 4; ++k)
        plan.crt_table_of_byte[static_cast<std::size_t>(x) * 4 + k] =
            static_cast<std::uint16_t>((k == layout.alpha ? 2 : k == own ? 0 : 1) * crt_table_size);
    }
  }
  return plan;
}

void draw_cpu_look(CpuLookPlan& plan, const std::uint8_t* picture, std::uint8_t* surface, int pitch) {
  const ScreenRect& r = plan.rect;
  if (r.w <= 0 || r.h <= 0) return;
  const int row_bytes = r.w * 4;
  // Only the picture rows some screen row takes.
  bool needed[picture_rows] = {};
  for (const CpuTap& t : plan.rows)
    for (int j = 0; j < 3; ++j)
      if (t.weight[j] != 0) needed[t.index[j]] = true;
  for (int y = 0; y < picture_rows; ++y)
    if (needed[y])
      stretch_across(plan.columns.data(), r.w, picture + y * picture_row_bytes, plan.bilinear,
                     plan.across.data() + static_cast<std::size_t>(y) * row_bytes);

  const bool crt = plan.look == Look::crt;
  const CpuTap* previous = nullptr;
  const auto row_of = [&](const CpuTap& t, int j) {
    return plan.across.data() + static_cast<std::size_t>(t.index[j]) * row_bytes;
  };
  for (int y = 0; y < r.h; ++y) {
    const CpuTap& t = plan.rows[static_cast<std::size_t>(y)];
    std::uint8_t* out = surface + static_cast<std::ptrdiff_t>(r.y + y) * pitch + static_cast<std::ptrdiff_t>(r.x) * 4;
    // A row that takes what the one above took is the same row, but for the
    // crt look's tables, which differ down every beam line.
    const bool same = previous != nullptr && *previous == t;
    previous = &t;
    if (crt) {
      std::uint16_t* levels = plan.row.data();
      if (same) {
        // `levels` holds this row's already.
      } else if (t.weight[0] == 256) {
        round_down_quarters(row_of(t, 0), row_bytes, levels);
      } else {
        blend_down_quarters(row_of(t, 0), t.weight[0], row_of(t, 1), t.weight[1], row_of(t, 2), t.weight[2],
                            plan.bilinear, row_bytes, levels);
      }
      crt_through_tables(levels, plan.crt_table_of_byte.data(),
                         plan.crt_levels.data() + static_cast<std::size_t>(y) * 3 * crt_table_size, plan.layout, r.w,
                         out);
    } else if (same) {
      std::memcpy(out, out - pitch, static_cast<std::size_t>(row_bytes));
    } else if (t.weight[0] == 256) {
      round_down(row_of(t, 0), row_bytes, out);
    } else {
      blend_down(row_of(t, 0), t.weight[0], row_of(t, 1), t.weight[1], row_of(t, 2), t.weight[2], plan.bilinear,
                 row_bytes, out);
    }
  }
}

void fill_cpu_border(const CpuLookPlan& plan, std::uint32_t colour, std::uint8_t* surface, int pitch) {
  const ScreenRect& r = plan.rect;
  const auto fill = [&](int y, int x0, int x1) {
    auto* row = reinterpret_cast<std::uint32_t*>(surface + static_cast<std::ptrdiff_t>(y) * pitch);
    std::fill(row + x0, row + x1, colour);
  };
  for (int y = 0; y < plan.surface_h; ++y) {
    if (y < r.y || y >= r.y + r.h || r.w <= 0) {
      fill(y, 0, plan.surface_w);
    } else {
      fill(y, 0, std::clamp(r.x, 0, plan.surface_w));
      fill(y, std::clamp(r.x + r.w, 0, plan.surface_w), plan.surface_w);
    }
  }
}

void blend_cpu_overlay(const OverlayImage& o, ColourLayout layout, int surface_w, int surface_h,
                       std::uint8_t* surface, int pitch) {
  if (o.rgba == nullptr || o.w <= 0 || o.h <= 0) return;
  const int x0 = std::max(o.x, 0), x1 = std::min(o.x + o.w, surface_w);
  const int y0 = std::max(o.y, 0), y1 = std::min(o.y + o.h, surface_h);
  const std::uint8_t order[3] = {layout.red, layout.green, layout.blue};
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* src = o.rgba + (static_cast<std::size_t>(y - o.y) * o.w + (x0 - o.x)) * 4;
    std::uint8_t* dst = surface + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, src += 4, dst += 4) {
      const unsigned a = src[3];
      // source * alpha + destination * (1 - alpha), rounded to the nearest level
      for (int k = 0; k < 3; ++k)
        dst[order[k]] = static_cast<std::uint8_t>((src[k] * a + dst[order[k]] * (255u - a) + 127u) / 255u);
    }
  }
}

}  // namespace retrace
