#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/emboss.h"
#include "effects/maps.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"
#include "tests/emboss_reference.h"

namespace retrace {
namespace {

std::uint16_t at(int x, int y) { return static_cast<std::uint16_t>(320 * y + x); }
std::uint16_t map_at(int v, int u) { return static_cast<std::uint16_t>(256 * v + u); }

struct Pages {
  std::unique_ptr<ImagePage> src = std::make_unique<ImagePage>();
  std::unique_ptr<ImagePage> out = std::make_unique<ImagePage>();
  std::unique_ptr<ImagePage> light = std::make_unique<ImagePage>();
};

// Every kernel this processor can run.
std::vector<EmbossKernel> kernels() {
  std::vector<EmbossKernel> available;
  for (const EmbossKernel kernel : emboss_kernels)
    if (emboss_kernel_available(kernel)) available.push_back(kernel);
  return available;
}

// Lights `src` with each kernel and with the reference, over the same
// starting output, and compares the whole pages.
void expect_like_the_rule(const ImagePage& src, const ImagePage& light, std::int16_t light_x, std::int16_t light_y,
                          std::uint8_t fill, const std::string& what) {
  auto expected = std::make_unique<ImagePage>();
  expected->bytes.fill(fill);
  reference::emboss_pass(src, *expected, light, light_x, light_y);
  auto out = std::make_unique<ImagePage>();
  for (const EmbossKernel kernel : kernels()) {
    out->bytes.fill(fill);
    emboss_pass_with(kernel, src, *out, light, light_x, light_y);
    ASSERT_EQ(std::memcmp(out->data(), expected->data(), page_size), 0)
        << emboss_kernel_name(kernel) << ": " << what << ", light at " << light_x << ", " << light_y;
  }
}

TEST(EmbossPass, FlatSourceShowsTheLightMapMirrored) {
  Pages p;
  p.src->bytes.fill(77);
  std::mt19937 random(3);
  for (auto& b : p.light->bytes) b = static_cast<std::uint8_t>(random());
  emboss_pass(*p.src, *p.out, *p.light, 288, 207);
  for (int y = 20; y <= 178; ++y)
    for (int x = 1; x <= 318; ++x) {
      const int u = (x >= 33 && x <= 288) ? 288 - x : 255;
      ASSERT_EQ((*p.out)[at(x, y)], (*p.light)[map_at(227 - y, u)]) << x << "," << y;
    }
}

// One lit pixel and its four neighbours; every other source byte is 0. The
// light map is 0 except at the entry the pixel must read.
struct NeighbourCase {
  int x, y, left, right, up, down;
  int u, v;  // the light-map column and row the pixel must read
};

TEST(EmbossPass, NeighbourDifferencesAndOutOfRangeRule) {
  const NeighbourCase cases[] = {
      {100, 60, 0, 100, 0, 0, 255, 167},    // u = 288 + 100 - 100 = 288: made 255
      {150, 60, 100, 200, 0, 0, 238, 167},  // unsigned: nx = 200 - 100 = 100
      {150, 60, 200, 100, 0, 0, 38, 167},   // nx = 100 - 200 = -100
      {150, 60, 0, 0, 200, 100, 138, 255},  // ny = 100: v = 207 + 100 - 40 = 267, made 255
      {150, 100, 0, 0, 100, 200, 138, 27},  // ny = -100: v = 207 - 100 - 80
      {300, 20, 0, 0, 0, 0, 255, 207},      // u = -12: negative, made 255
      {1, 178, 0, 0, 0, 0, 255, 49},        // u = 287 at the first lit column
      {318, 178, 0, 0, 0, 0, 255, 49},      // u = -30 at the last lit column
      {200, 178, 0, 0, 0, 255, 88, 255},    // v = 207 - 255 - 158 = -206: made 255
      {100, 178, 0, 0, 0, 49, 188, 0},      // v = 0 exactly stays 0
      {288, 120, 0, 0, 0, 0, 0, 107},       // u = 0 exactly stays 0
      {100, 20, 0, 0, 49, 0, 188, 255},     // v = 256: made 255
      {30, 90, 0, 255, 0, 0, 255, 137},     // u = 288 + 255 - 30 = 513: made 255
      {300, 90, 255, 0, 0, 0, 255, 137},    // u = 288 - 255 - 300 = -267: made 255
      {250, 90, 0, 217, 0, 0, 255, 137},    // u = 255 exactly
  };
  for (const NeighbourCase& c : cases) {
    Pages p;
    (*p.src)[at(c.x - 1, c.y)] = static_cast<std::uint8_t>(c.left);
    (*p.src)[at(c.x + 1, c.y)] = static_cast<std::uint8_t>(c.right);
    (*p.src)[at(c.x, c.y - 1)] = static_cast<std::uint8_t>(c.up);
    (*p.src)[at(c.x, c.y + 1)] = static_cast<std::uint8_t>(c.down);
    (*p.light)[map_at(c.v, c.u)] = 222;
    emboss_pass(*p.src, *p.out, *p.light, 288, 207);
    EXPECT_EQ((*p.out)[at(c.x, c.y)], 222) << "pixel " << c.x << "," << c.y;
  }
}

TEST(EmbossPass, CopiesAndUntouchedBytes) {
  Pages p;
  std::mt19937 random(5);
  for (auto& b : p.src->bytes) b = static_cast<std::uint8_t>(random());
  for (auto& b : p.light->bytes) b = static_cast<std::uint8_t>(random());
  p.out->bytes.fill(0xAB);
  emboss_pass(*p.src, *p.out, *p.light, 288, 207);
  const auto& out = p.out->bytes;
  const auto& src = p.src->bytes;
  // Rows 0-19 copied unlit.
  for (int i = 0; i < 6400; ++i) ASSERT_EQ(out[i], src[i]) << i;
  // Row 179 copied from column 1 on; its column 0 is left alone.
  EXPECT_EQ((*p.out)[at(0, 179)], 0xAB);
  for (int x = 1; x < 320; ++x) ASSERT_EQ((*p.out)[at(x, 179)], (*p.src)[at(x, 179)]) << x;
  // Rows 180-198 copied whole, and column 0 of row 199; the rest of row 199
  // and the positions beyond the picture are left alone.
  for (int i = at(0, 180); i <= at(0, 199); ++i) ASSERT_EQ(out[i], src[i]) << i;
  for (int x = 1; x < 320; ++x) ASSERT_EQ((*p.out)[at(x, 199)], 0xAB) << x;
  for (int i = 64000; i < 65536; ++i) ASSERT_EQ(out[i], 0xAB) << i;
  // The black side columns: column 0 of rows 20-179, column 319 of rows 20-178.
  for (int y = 20; y <= 179; ++y) ASSERT_EQ((*p.out)[at(0, y)], 0xAB) << y;
  for (int y = 20; y <= 178; ++y) ASSERT_EQ((*p.out)[at(319, y)], 0xAB) << y;
  EXPECT_EQ((*p.out)[at(319, 179)], (*p.src)[at(319, 179)]);
}

// Random pictures, random and sparse, against the pixel-by-pixel rule, also
// with light positions that make the 16-bit sums wrap.
TEST(EmbossPass, MatchesThePixelRuleOnRandomInputs) {
  std::mt19937 random(11);
  const std::int16_t positions[][2] = {{288, 207}, {0, 0},    {-32768, 32767}, {32767, -32768},
                                       {255, 255}, {-1, 300}, {32700, -32700}, {600, -100}};
  int trial = 0;
  for (const auto& light_position : positions) {
    for (int kind = 0; kind < 3; ++kind, ++trial) {
      Pages p;
      for (auto& b : p.src->bytes) {
        const std::uint32_t r = random();
        // 0: every byte random; 1: mostly 0 with extremes; 2: a few levels.
        b = kind == 0 ? static_cast<std::uint8_t>(r)
            : kind == 1 ? static_cast<std::uint8_t>((r & 7) == 0 ? 255 : (r & 7) == 1 ? 1 : 0)
                        : static_cast<std::uint8_t>((r % 3) * 100);
      }
      for (auto& b : p.light->bytes) b = static_cast<std::uint8_t>(random());
      const std::uint8_t fill = static_cast<std::uint8_t>(random());
      expect_like_the_rule(*p.src, *p.light, light_position[0], light_position[1], fill,
                           "trial " + std::to_string(trial));
    }
  }
}

// Pictures like the show's: flat areas of a few colours with edges and
// textured patches between them, so that flat runs of every length meet
// busy ones at every column, under light positions that put the flat runs'
// columns inside, across and outside 0..255.
TEST(EmbossPass, MatchesThePixelRuleOnFlatPicturesWithEdges) {
  std::mt19937 random(17);
  // Every light column from below 0 to beyond 255 + 318, so that each column
  // of a flat run meets each bound, then a few rows and 16-bit extremes.
  std::vector<std::array<std::int16_t, 2>> positions;
  for (int x = -12; x <= 330; ++x) positions.push_back({static_cast<std::int16_t>(x), 207});
  for (int x = 560; x <= 590; ++x) positions.push_back({static_cast<std::int16_t>(x), 100});
  for (const int y : {-1, 0, 20, 255, 256, 300, 420, -32768, 32767})
    positions.push_back({static_cast<std::int16_t>(100 + y % 7), static_cast<std::int16_t>(y)});
  for (const auto& x : {-32768, -32767, 32760, 32767}) positions.push_back({static_cast<std::int16_t>(x), 200});
  for (std::size_t trial = 0; trial < positions.size(); ++trial) {
    Pages p;
    p.src->bytes.fill(static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0));
    // Rectangles of one colour, some of them textured, some one pixel wide.
    const int shapes = static_cast<int>(random() % 12);
    for (int k = 0; k < shapes; ++k) {
      const int x0 = static_cast<int>(random() % 320), y0 = static_cast<int>(random() % 200);
      const int w = 1 + static_cast<int>(random() % (k % 3 == 0 ? 2 : 120));
      const int h = 1 + static_cast<int>(random() % 90);
      const auto colour = static_cast<std::uint8_t>(random());
      const bool textured = random() % 3 == 0;
      for (int y = y0; y < std::min(200, y0 + h); ++y)
        for (int x = x0; x < std::min(320, x0 + w); ++x)
          (*p.src)[static_cast<std::uint16_t>(320 * y + x)] =
              textured ? static_cast<std::uint8_t>(colour + (x * 7 + y * 3) % 5) : colour;
    }
    for (auto& b : p.light->bytes) b = static_cast<std::uint8_t>(random());
    const std::uint8_t fill = static_cast<std::uint8_t>(random());
    const auto [light_x, light_y] = positions[trial];
    expect_like_the_rule(*p.src, *p.light, light_x, light_y, fill, "shapes");
  }
}

// Pictures that are flat but for marks in a few source columns of every row,
// so that each row's busy stretch starts or ends at chosen columns: at the
// row's ends (column 1 next to the marks in column 0, column 318 next to
// those in column 319, and column 319 that is not lit but sees the next
// row's column 0), and either side of the kernels' block and run bounds;
// under light positions that leave no flat column, one, a few or most of
// them inside 0..255.
TEST(EmbossPass, MatchesThePixelRuleWhereTheBusyStretchEnds) {
  struct MarkCase {
    const char* what;
    std::vector<int> columns;  // source columns marked in every row; -1: one random column per row
  };
  const MarkCase cases[] = {
      {"column 0 only", {0}},
      {"column 319 only", {319}},
      {"both side columns", {0, 319}},
      {"column 2", {2}},
      {"runs' bounds", {16, 17}},
      {"last run's start", {303, 304}},
      {"last block's start", {288, 289, 290}},
      {"next to the last block's end", {317}},
      {"one random column per row", {-1}},
      {"two random columns per row", {-1, -1}},
  };
  const std::int16_t positions[][2] = {{288, 207}, {-5, 0},     {1, 100},        {20, 255},
                                       {40, 256},  {200, -1},   {300, 158},      {573, 30},
                                       {574, 30},  {350, 413},  {32767, -32768}, {-32768, 32767}};
  std::mt19937 random(23);
  for (const MarkCase& c : cases) {
    for (const auto& light_position : positions) {
      Pages p;
      p.src->bytes.fill(static_cast<std::uint8_t>(random()));
      for (int y = 0; y < 200; ++y)
        for (const int column : c.columns) {
          const int x = column >= 0 ? column : static_cast<int>(random() % 320);
          // Some marks equal the background: those rows stay flat there.
          (*p.src)[at(x, y)] = static_cast<std::uint8_t>(random() % 4 == 0 ? (*p.src)[at(x, y)] : random());
        }
      for (auto& b : p.light->bytes) b = static_cast<std::uint8_t>(random());
      expect_like_the_rule(*p.src, *p.light, light_position[0], light_position[1],
                           static_cast<std::uint8_t>(random()), c.what);
    }
  }
}

// The light map may be the output page itself: then a pixel reads what the
// pixels before it have written, exactly as the rule reads it.
TEST(EmbossPass, LightMapThatIsTheOutputPage) {
  std::mt19937 random(19);
  for (int kind = 0; kind < 2; ++kind) {
    Pages p;
    for (auto& b : p.src->bytes) b = static_cast<std::uint8_t>(kind == 0 ? random() : random() % 7 == 0);
    for (auto& b : p.out->bytes) b = static_cast<std::uint8_t>(random());
    auto expected = std::make_unique<ImagePage>(*p.out);
    reference::emboss_pass(*p.src, *expected, *expected, 288, 207);
    const auto before = std::make_unique<ImagePage>(*p.out);
    for (const EmbossKernel kernel : kernels()) {
      *p.out = *before;
      emboss_pass_with(kernel, *p.src, *p.out, *p.out, 288, 207);
      ASSERT_EQ(std::memcmp(p.out->data(), expected->data(), page_size), 0)
          << emboss_kernel_name(kernel) << ", kind " << kind;
    }
  }
}

// Every lit frame of the show lights an object picture or the logo: a few of
// each, drawn by the show's own steps.
TEST(EmbossPass, MatchesThePixelRuleOnTheShowsPictures) {
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  show->roles.map = Page::a;
  show->roles.draw = show->roles.show = Page::b;
  step_lathe_scene(*show);
  for (int scene = 0; scene < 3; ++scene) {
    if (scene == 1) step_tube_scene(*show);
    if (scene == 2) step_tube_variant(*show);
    for (const bool radial : {false, true}) {
      if (radial) make_radial_map(show->page_d); else make_xor_map(show->page_d);
      for (int frame = 0; frame < 12; ++frame) {
        for (int k = 0; k < 7; ++k) step_object_frame(*show);
        clear_letterbox(*show);
        expect_like_the_rule(show->page_b, show->page_d, emboss_light_x, emboss_light_y, 0,
                             "scene " + std::to_string(scene) + " frame " + std::to_string(frame));
      }
    }
  }
  step_logo(*show);
  make_radial_map(show->page_d);
  expect_like_the_rule(show->draw_page(), show->page_d, emboss_light_x, emboss_light_y, 0, "logo");
}

struct ShowFixture : ::testing::Test {
  HeadlessDisplay display;
  std::unique_ptr<Show> show = std::make_unique<Show>(display);
  void SetUp() override { display.set_video_mode(0x13); }
};

using EmbossSetup = ShowFixture;

TEST_F(EmbossSetup, CountsClearsPageCAndBuildsTheChosenMap) {
  show->page_c.bytes.fill(0x5C);
  show->page_d.bytes.fill(0);
  const Page draw = show->roles.draw;
  const Page map = show->roles.map;
  const Page shown = show->roles.show;
  step_emboss_setup(*show);
  EXPECT_EQ(show->work.emboss.emboss_enabled, 1);
  for (int i = 0; i < page_size; ++i) ASSERT_EQ(show->page_c.bytes[i], 0) << i;
  auto xor_map = std::make_unique<ImagePage>();
  make_xor_map(*xor_map);
  EXPECT_EQ(show->page_d.bytes, xor_map->bytes);
  EXPECT_EQ(show->roles.draw, draw);
  EXPECT_EQ(show->roles.map, map);
  EXPECT_EQ(show->roles.show, shown);

  // The second call after the logo: the radial map.
  show->page_c.bytes.fill(0x5C);
  show->work.emboss.radial_light_map = true;
  step_emboss_setup(*show);
  EXPECT_EQ(show->work.emboss.emboss_enabled, 2);
  for (int i = 0; i < page_size; ++i) ASSERT_EQ(show->page_c.bytes[i], 0) << i;
  EXPECT_EQ(show->page_d[map_at(128, 128)], 160);
  EXPECT_EQ(show->page_d[map_at(0, 0)], 1);
  EXPECT_EQ(show->page_d[map_at(0, 128)], 32);
}

TEST_F(EmbossSetup, SecondCallWithTheSameChoiceChangesOnlyTheCount) {
  step_emboss_setup(*show);
  auto c = std::make_unique<ImagePage>(show->page_c);
  auto d = std::make_unique<ImagePage>(show->page_d);
  step_emboss_setup(*show);
  EXPECT_EQ(show->work.emboss.emboss_enabled, 2);
  EXPECT_EQ(show->page_c.bytes, c->bytes);
  EXPECT_EQ(show->page_d.bytes, d->bytes);
}

using EmbossFrame = ShowFixture;

TEST_F(EmbossFrame, LightsTheDrawPageIntoPageCAndPresentsIt) {
  show->work.emboss.radial_light_map = true;
  step_emboss_setup(*show);
  show->work.emboss.light_x = -5;
  show->work.emboss.light_y = 999;
  show->page_a.bytes.fill(42);  // the draw page, flat
  const Page draw = show->roles.draw;
  const Page map = show->roles.map;
  emboss_frame(*show);
  EXPECT_EQ(show->work.emboss.light_x, 288);
  EXPECT_EQ(show->work.emboss.light_y, 207);
  EXPECT_EQ(show->roles.show, Page::c);
  EXPECT_EQ(show->roles.draw, draw);
  EXPECT_EQ(show->roles.map, map);
  // The centre of the round light sits on pixel (160, 99).
  EXPECT_EQ(show->page_c[at(160, 99)], 160);
  EXPECT_EQ(show->page_c[at(161, 99)], 159);
  // The lit picture is on the screen at once.
  EXPECT_EQ(std::memcmp(display.screen(), show->page_c.data(), 64000), 0);
  EXPECT_EQ(display.screen()[at(160, 99)], 160);
  EXPECT_EQ(display.period(), 0u);  // presented without waiting
}

TEST_F(EmbossFrame, FrameTailRunsThePassOnlyOnceSwitchedOn) {
  show->page_a.bytes.fill(9);
  show->page_c.bytes.fill(0);
  show->work.emboss.emboss_enabled = 0;
  run_frame_tail(*show);
  EXPECT_EQ(show->roles.show, Page::a);
  step_emboss_setup(*show);
  run_frame_tail(*show);
  EXPECT_EQ(show->roles.show, Page::c);
  EXPECT_EQ(display.screen()[at(0, 100)], 0);  // the black side column
}

}  // namespace
}  // namespace retrace
