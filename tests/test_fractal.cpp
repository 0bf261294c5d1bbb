/*
 * Holds the fractal renderers to one picture, byte for byte. Known pixels and colour counts tie
 * that picture down, and the kernels are then compared with an extended-precision reference, so a
 * faster kernel may not round its way to another colour. Further tests cover the exact escape
 * limit and the bytes behind the picture. The last one runs step_fractal on a whole Show and
 * follows the page roles as they change.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/fractal.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "tests/test_fractal_reference.h"

namespace retrace {
namespace {

// Gives the reference, the kernels and the show's own choice one call signature, so a test can
// loop over them and name the one that failed.
struct Renderer {
  std::string name;
  std::function<void(ImagePage&, const FractalWindow&)> render;
};

// The extended-precision reference, every kernel this processor has, and the
// kernel the show picks.
std::vector<Renderer> renderers() {
  std::vector<Renderer> list = {{"extended reference", render_fractal_extended},
                                {"render_fractal", render_fractal}};
  for (FractalKernel kernel : fractal_kernels)
    if (fractal_kernel_available(kernel))
      list.push_back({fractal_kernel_name(kernel), [kernel](ImagePage& page, const FractalWindow& window) {
                        // The kernel is captured by value because the loop variable is gone by the
                        // time a test calls this.
                        render_fractal_with(kernel, page, window);
                      }});
  return list;
}

int pixel(const ImagePage& page, int x, int y) { return page.bytes[static_cast<std::size_t>(320 * y + x)]; }

TEST(Fractal, WindowConstantsAreTheSinglePrecisionValues) {
  const FractalWindow window;
  EXPECT_EQ(static_cast<double>(window.left), -2.0);
  EXPECT_EQ(static_cast<double>(window.top), 1.25);
  // This is the float nearest to 0.0125: 0.0125 x 2^30 is 13421772.8, rounded to 13421773.
  // Widening a float to double is exact, so the comparison needs no tolerance.
  EXPECT_EQ(static_cast<double>(window.step), 13421773.0 / 1073741824.0);
}

TEST(Fractal, ImageHasItsPixelsAndHistogram) {
  struct Pixel { int x, y, colour; };
  const Pixel pixels[] = {
      {0, 0, 33},   {319, 0, 33}, {0, 199, 33}, {319, 199, 33},  // corners escape at once
      {160, 100, 0},                                            // inside the set
      {0, 100, 47}, {10, 100, 64}, {40, 100, 98},               // row 100 lies just below the axis
      {20, 100, 0}, {60, 100, 0}, {100, 100, 0},
  };
  // The zero counts matter too: those colours lie within the possible range, yet no pixel of this
  // window has them.
  struct Count { int colour, pixels; };
  const Count counts[] = {
      {0, 9855}, {33, 1755}, {34, 21112}, {35, 13622}, {160, 2},
      {130, 0},  {133, 0},   {136, 0},    {142, 0},    {145, 0}, {143, 0},
  };
  const FractalWindow window;
  for (const Renderer& renderer : renderers()) {
    SCOPED_TRACE(renderer.name);
    auto page = std::make_unique<ImagePage>();
    renderer.render(*page, window);
    for (const Pixel& p : pixels) EXPECT_EQ(pixel(*page, p.x, p.y), p.colour) << "(" << p.x << ", " << p.y << ")";
    // Counts the picture's bytes alone; the rest of the page is not part of the image.
    std::array<int, 256> histogram{};
    for (int i = 0; i < picture_size; ++i) ++histogram[page->bytes[static_cast<std::size_t>(i)]];
    for (const Count& c : counts) EXPECT_EQ(histogram[static_cast<std::size_t>(c.colour)], c.pixels) << "colour " << c.colour;
    // Only 0 and 33 to 160 can occur.
    for (int colour = 1; colour <= 32; ++colour) EXPECT_EQ(histogram[static_cast<std::size_t>(colour)], 0) << colour;
    for (int colour = 161; colour <= 255; ++colour) EXPECT_EQ(histogram[static_cast<std::size_t>(colour)], 0) << colour;
  }
}

TEST(Fractal, EveryKernelMatchesTheExtendedReferenceByteForByte) {
  const FractalWindow window;
  auto expected = std::make_unique<ImagePage>();
  render_fractal_extended(*expected, window);
  for (FractalKernel kernel : fractal_kernels) {
    if (!fractal_kernel_available(kernel)) continue;
    auto page = std::make_unique<ImagePage>();
    render_fractal_with(kernel, *page, window);
    // Counts the differing bytes instead of stopping at the first, so a failure shows whether a
    // few pixels or the whole picture went wrong.
    int differing = 0;
    for (int i = 0; i < picture_size; ++i) differing += page->bytes[static_cast<std::size_t>(i)] != expected->bytes[static_cast<std::size_t>(i)];
    EXPECT_EQ(differing, 0) << fractal_kernel_name(kernel);
  }
}

TEST(Fractal, TestOfExactlyFourAndAHalfPasses) {
  // c = 1.5 + 1.5i has |c|^2 = 4.5 exactly: it passes the first test and
  // fails the second (z2 = 1.5 + 6i), colour 34. One column to the right,
  // |c|^2 is just above 4.5: colour 33.
  FractalWindow window;
  window.left = 1.5f;
  window.top = 1.5f;
  // The step is 2^-20, so 1.5 + step is exact in single precision. At column 1, |c|^2 exceeds 4.5
  // by about 3 x 2^-20, enough for even a float to tell the two apart.
  window.step = 1.0f / 1048576.0f;
  for (const Renderer& renderer : renderers()) {
    SCOPED_TRACE(renderer.name);
    auto page = std::make_unique<ImagePage>();
    renderer.render(*page, window);
    EXPECT_EQ(pixel(*page, 0, 0), 34);
    EXPECT_EQ(pixel(*page, 1, 0), 33);
  }
}

TEST(Fractal, LeavesTheBytesAfterThePictureAlone) {
  for (const Renderer& renderer : renderers()) {
    SCOPED_TRACE(renderer.name);
    auto page = std::make_unique<ImagePage>();
    // 0xA5 is 165, a colour the fractal cannot produce. If it survives after the picture, nothing
    // was written there; if it is gone from the picture's last byte, the renderer reached the end.
    page->bytes.fill(0xA5);
    renderer.render(*page, FractalWindow{});
    for (int i = picture_size; i < page_size; ++i) ASSERT_EQ(page->bytes[static_cast<std::size_t>(i)], 0xA5) << i;
    EXPECT_NE(page->bytes[picture_size - 1], 0xA5);
  }
}

TEST(StepFractal, DrawsIntoTheDrawPageWhichBecomesTheMapPage) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  // 7 is no fractal colour either, so a stray write of the picture into this page would show.
  show->page_b.bytes.fill(7);
  // The checks after the step name page_a and page_b directly, so they hold only from these
  // starting roles.
  ASSERT_EQ(show->roles.draw, Page::a);
  ASSERT_EQ(show->roles.map, Page::b);
  step_fractal(*show);
  EXPECT_EQ(show->roles.map, Page::a);
  EXPECT_EQ(show->roles.draw, Page::b);
  EXPECT_EQ(show->roles.show, Page::b);
  EXPECT_EQ(pixel(show->page_a, 0, 100), 47);  // the fractal went into the old draw page
  EXPECT_EQ(pixel(show->page_a, 160, 100), 0);
  EXPECT_EQ(show->page_a.bytes[64000], 0);     // start-up's zeros after the picture
  for (std::uint8_t byte : show->page_b.bytes) ASSERT_EQ(byte, 7);  // the old map page untouched
}

}  // namespace
}  // namespace retrace
