// The looks drawn on the processor, held against their definitions worked
// out here in double precision: the sharp look's box filter over the exact
// areas, the pixels look's pixel under each centre, the crt look's beam,
// grille and level curve; the border, the overlays, and which OpenGL
// renderers count as drawn in software.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "looks/look_cpu.h"
#include "looks/renderer_choice.h"

namespace retrace {
namespace {

constexpr std::uint8_t padding = 0xA5;  // bytes past each surface row, which no drawing may touch
constexpr int pad_bytes = 24;

struct Surface {
  int w, h, pitch;
  std::vector<std::uint8_t> bytes;
  Surface(int width, int height) : w(width), h(height), pitch(width * 4 + pad_bytes),
        bytes(static_cast<std::size_t>(pitch) * height, padding) {}
  const std::uint8_t* at(int x, int y) const { return bytes.data() + static_cast<std::size_t>(y) * pitch + x * 4; }
  bool padding_intact() const {
    for (int y = 0; y < h; ++y)
      for (int i = w * 4; i < pitch; ++i)
        if (bytes[static_cast<std::size_t>(y) * pitch + i] != padding) return false;
    return true;
  }
};

std::vector<std::uint8_t> random_picture(unsigned seed) {
  std::vector<std::uint8_t> picture(320 * 200 * 4);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
  return picture;
}

// The part of picture pixel k under screen pixel j's span along an axis of
// `screen` pixels over `pixels`, as a share of the span: the box filter.
double area_share(int k, int j, int pixels, int screen, double least_span) {
  const double scale = static_cast<double>(pixels) / screen;
  const double span = std::max(std::min(scale, 2.0), least_span);
  const double centre = (j + 0.5) * scale;
  const double a = centre - span / 2, b = centre + span / 2;
  // Past the picture's edges its edge pixels go on.
  const double lo = k == 0 ? -1e9 : k, hi = k == pixels - 1 ? 1e9 : k + 1;
  return std::max(0.0, std::min(b, hi) - std::max(a, lo)) / span;
}

// A screen pixel's level of byte `c`, sampled by area with the given spans.
double area_level(const std::vector<std::uint8_t>& picture, int x, int y, const ScreenRect& r, double least_span_x,
                  int c) {
  const double scale_x = 320.0 / r.w, scale_y = 200.0 / r.h;
  const int kx = static_cast<int>(std::floor((x + 0.5) * scale_x));
  const int ky = static_cast<int>(std::floor((y + 0.5) * scale_y));
  double level = 0;
  for (int py = std::max(0, ky - 2); py <= std::min(199, ky + 2); ++py) {
    const double sy = area_share(py, y, 200, r.h, 0);
    if (sy == 0) continue;
    for (int px = std::max(0, kx - 2); px <= std::min(319, kx + 2); ++px)
      level += sy * area_share(px, x, 320, r.w, least_span_x) * picture[(py * 320 + px) * 4 + c];
  }
  return level;
}

struct SizeCase {
  int w, h;
  bool integer_scale;
};
// Enlarged by fractions and by whole numbers down (integer scale), and
// smaller than the picture (three picture pixels under a screen pixel).
constexpr SizeCase size_cases[] = {{1920, 1080, false}, {1920, 1080, true}, {1024, 768, false},
                                   {700, 500, false},   {300, 180, false},  {1366, 768, false}};

std::string name_of(const SizeCase& c) {
  return std::to_string(c.w) + "x" + std::to_string(c.h) + (c.integer_scale ? " integer" : "");
}

TEST(CpuLook, SharpIsTheBoxFilterOverTheExactAreasWithinALevel) {
  const std::vector<std::uint8_t> picture = random_picture(1);
  for (const SizeCase& c : size_cases) {
    SCOPED_TRACE(name_of(c));
    const ScreenRect r = picture_rect(c.w, c.h, c.integer_scale);
    CpuLookPlan plan = make_cpu_look_plan(Look::sharp, bgra_layout, c.w, c.h, r);
    Surface s(c.w, c.h);
    draw_cpu_look(plan, picture.data(), s.bytes.data(), s.pitch);
    // Blends of two are rounded to a level across and again down, in 256ths,
    // as a texture unit makes them (and the shader's are, to the level):
    // within a level and a half of the exact areas, a third on average.
    double worst = 0, total = 0;
    int count = 0;
    for (int y = 0; y < r.h; y += 3) {
      for (int x = 0; x < r.w; ++x) {
        for (int k = 0; k < 4; ++k) {
          const double d = std::abs(s.at(r.x + x, r.y + y)[k] - area_level(picture, x, y, r, 0, k));
          worst = std::max(worst, d);
          total += d;
          ++count;
        }
      }
    }
    EXPECT_LE(worst, 1.5);
    EXPECT_LE(total / count, 0.35);
    if (r.x > 0 || r.y > 0) {
      EXPECT_EQ(*s.at(0, 0), padding) << "outside the picture's rectangle: left alone";
    }
    EXPECT_TRUE(s.padding_intact());
  }
}

TEST(CpuLook, PixelsTakeThePicturePixelUnderEachCentreAndAfterABoundary) {
  const std::vector<std::uint8_t> picture = random_picture(2);
  for (const SizeCase& c : size_cases) {
    SCOPED_TRACE(name_of(c));
    const ScreenRect r = picture_rect(c.w, c.h, c.integer_scale);
    CpuLookPlan plan = make_cpu_look_plan(Look::pixels, bgra_layout, c.w, c.h, r);
    Surface s(c.w, c.h);
    draw_cpu_look(plan, picture.data(), s.bytes.data(), s.pitch);
    int wrong = 0;
    for (int y = 0; y < r.h; ++y) {
      // Whole numbers over a whole number: exact where the centre is on a
      // boundary, and floor takes the pixel after it.
      const int py = static_cast<int>(std::floor((y + 0.5) * 200 / r.h));
      for (int x = 0; x < r.w; ++x) {
        const int px = static_cast<int>(std::floor((x + 0.5) * 320 / r.w));
        wrong += std::memcmp(s.at(r.x + x, r.y + y), &picture[(py * 320 + px) * 4], 4) != 0;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(s.padding_intact());
  }
}

// The crt look as the shader defines it, from an exactly sampled level.
double crt_expected(const std::vector<std::uint8_t>& picture, int x, int y, const ScreenRect& r, int c,
                    ColourLayout layout) {
  const double level = area_level(picture, x, y, r, crt_spot_span, c) / 255;
  const double pi = 3.14159265358979323846;
  const double line = r.h / 400.0;
  const auto sinc = [](double v) { return v < 1e-4 ? 1.0 : std::sin(v) / v; };
  const double first = 0.9 * std::clamp(line - 2, 0.0, 1.0) * sinc(pi / line);
  const double second = 0.18 * std::clamp(line / 2 - 2, 0.0, 1.0) * sinc(2 * pi / line);
  const double t = 4 * pi * (y + 0.5) * 200 / r.h;
  const double light = level * level, narrow = 1 - 0.5 * light;
  const double beam = 1 - first * narrow * std::cos(t) + second * narrow * narrow * std::cos(2 * t);
  // Red, green and blue stripes from the screen's left edge.
  const int stripe = (r.x + x) % 3;
  const int own = stripe == 0 ? layout.red : stripe == 1 ? layout.green : layout.blue;
  const double mask = (c == own ? 1.0 : 0.72) * 3 / (1 + 2 * 0.72);
  return std::sqrt(std::min(light * beam * mask * 1.1, 1.0)) * 255;
}

TEST(CpuLook, CrtIsTheBeamTheGrilleAndTheLevelCurveWithinTwoLevels) {
  // Sampled as a texture unit does (a level rounded twice) the level may be
  // one off the exact one, and the look's curve is up to 1.6 steep.
  const std::vector<std::uint8_t> picture = random_picture(3);
  for (const ColourLayout layout : {bgra_layout, rgba_layout}) {
    for (const SizeCase& c : {SizeCase{1920, 1080, false}, SizeCase{1600, 1200, false}, SizeCase{3840, 2160, false},
                              SizeCase{1024, 768, false}}) {
      SCOPED_TRACE(name_of(c) + (layout.red == 0 ? " RGBA" : " BGRA"));
      // The picture in the layout: the same colours wherever their bytes go.
      std::vector<std::uint8_t> laid(picture.size());
      for (std::size_t i = 0; i < picture.size(); i += 4) {
        laid[i + layout.red] = picture[i];
        laid[i + layout.green] = picture[i + 1];
        laid[i + layout.blue] = picture[i + 2];
        laid[i + layout.alpha] = 255;
      }
      const ScreenRect r = picture_rect(c.w, c.h, false);
      CpuLookPlan plan = make_cpu_look_plan(Look::crt, layout, c.w, c.h, r);
      Surface s(c.w, c.h);
      draw_cpu_look(plan, laid.data(), s.bytes.data(), s.pitch);
      double worst = 0, total = 0;
      int count = 0;
      for (int y = 0; y < r.h; y += 7) {
        for (int x = 0; x < r.w; x += 2) {
          for (int k : {layout.red, layout.green, layout.blue}) {
            const double d = std::abs(s.at(r.x + x, r.y + y)[k] - crt_expected(laid, x, y, r, k, layout));
            worst = std::max(worst, d);
            total += d;
            ++count;
          }
          ASSERT_EQ(s.at(r.x + x, r.y + y)[layout.alpha], 255);
        }
      }
      EXPECT_LE(worst, 2.0);
      EXPECT_LE(total / count, 0.4) << "off by more than rounding on average";
      EXPECT_TRUE(s.padding_intact());
    }
  }
}

TEST(CpuLook, TheBorderFillsAllButThePictureAndTheCutsOfTheLetterbox) {
  for (const SizeCase& c : {SizeCase{1920, 1080, false}, SizeCase{800, 1000, false}, SizeCase{1920, 1080, true}}) {
    SCOPED_TRACE(name_of(c));
    const ScreenRect r = picture_rect(c.w, c.h, c.integer_scale);
    const CpuLookPlan plan = make_cpu_look_plan(Look::sharp, bgra_layout, c.w, c.h, r);
    Surface s(c.w, c.h);
    fill_cpu_border(plan, 0x11223344u, s.bytes.data(), s.pitch);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        std::uint32_t word;
        std::memcpy(&word, s.at(x, y), 4);
        wrong += inside ? word != 0xA5A5A5A5u : word != 0x11223344u;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(s.padding_intact());
  }
}

TEST(CpuLook, OverlaysBlendByTheirAlphaAndAreCutAtTheEdges) {
  Surface s(50, 40);
  std::fill(s.bytes.begin(), s.bytes.end(), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      std::memcpy(s.bytes.data() + y * s.pitch + x * 4, "\x40\x00\xC8\xFF", 4);  // B, G, R, A
  // 10x10 from (-5, 35): only its top-right quarter is on the surface.
  std::vector<std::uint8_t> rgba(10 * 10 * 4);
  for (int i = 0; i < 100; ++i) std::memcpy(&rgba[i * 4], "\xFF\x80\x00\x80", 4);  // orange, half
  const OverlayImage o{-5, 35, 10, 10, rgba.data(), 1};
  blend_cpu_overlay(o, bgra_layout, s.w, s.h, s.bytes.data(), s.pitch);
  const std::uint8_t* under = s.at(0, 39);
  // red 255 over 200, green 128 over 0, blue 0 over 64, each by 128/255
  EXPECT_EQ(under[2], (255 * 128 + 200 * 127 + 127) / 255);
  EXPECT_EQ(under[1], (128 * 128 + 127) / 255);
  EXPECT_EQ(under[0], (64 * 127 + 127) / 255);
  EXPECT_EQ(under[3], 255) << "alpha of the surface kept";
  EXPECT_EQ(s.at(5, 39)[2], 200) << "one past the overlay's right edge";
  EXPECT_EQ(s.at(0, 34)[2], 200) << "one above it";
  for (int y = 0; y < s.h; ++y)
    for (int i = s.w * 4; i < s.pitch; ++i) ASSERT_EQ(s.bytes[static_cast<std::size_t>(y) * s.pitch + i], 0);
}

TEST(CpuLook, WeightsOfEachScreenPixelAddUpAndStayInThePicture) {
  for (Look look : all_looks) {
    for (const auto& [pixels, screen] : {std::pair{320, 1440}, std::pair{200, 1080}, std::pair{320, 240},
                                         std::pair{200, 120}, std::pair{320, 5120}}) {
      SCOPED_TRACE(std::string(look_name(look)) + " " + std::to_string(pixels) + " on " + std::to_string(screen));
      for (const CpuTap& t : cpu_look_taps(look, true, pixels, screen)) {
        ASSERT_EQ(t.weight[0] + t.weight[1] + t.weight[2], 256);
        ASSERT_GT(t.weight[0], 0) << "the first tap carries weight";
        for (int j = 0; j < 3; ++j) ASSERT_LT(t.index[j], pixels);
      }
    }
  }
}

TEST(RendererChoice, SoftwareRenderersAreKnownByTheirNames) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 (swrast)", true},
      {"Software Rasterizer", true},
      {"Apple Software Renderer", true},
      {"SwiftShader Device (Subzero)", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"GDI Generic", true},
      // LLVM compiles shaders for real GPUs too: only "llvmpipe" is software.
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"virgl (AMD Radeon RX 6600)", false},  // a virtual machine's GPU passed through to the host's
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

TEST(RendererChoice, NamesRoundTrip) {
  for (RendererChoice choice : all_renderer_choices) {
    RendererChoice found = choice == RendererChoice::gl ? RendererChoice::cpu : RendererChoice::gl;
    ASSERT_TRUE(find_renderer_choice(renderer_choice_name(choice), found));
    EXPECT_EQ(found, choice);
  }
  RendererChoice untouched = RendererChoice::cpu;
  EXPECT_FALSE(find_renderer_choice("opengl", untouched));
  EXPECT_EQ(untouched, RendererChoice::cpu);
}

}  // namespace
}  // namespace retrace
