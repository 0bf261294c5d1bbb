#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "effects/fractal.h"
#include "platform/headless.h"
#include "runtime/show.h"
#include "runtime/timeline.h"

namespace retrace {
namespace {

// Keeps every period's colour table and the pictures of a few periods.
class Recorder : public PeriodSink {
 public:
  explicit Recorder(std::vector<std::uint32_t> keep) : keep_(std::move(keep)) {}
  void period_image(const PeriodImage& image) override {
    dacs.emplace_back();
    std::copy(image.dac, image.dac + 768, dacs.back().begin());
    if (std::find(keep_.begin(), keep_.end(), image.period) != keep_.end())
      pictures[image.period].assign(image.pixels, image.pixels + picture_size);
  }
  std::vector<std::array<std::uint8_t, 768>> dacs;
  std::map<std::uint32_t, std::vector<std::uint8_t>> pictures;

 private:
  std::vector<std::uint32_t> keep_;
};

int at(const std::vector<std::uint8_t>& picture, int x, int y) { return picture[static_cast<std::size_t>(320 * y + x)]; }

// The timeline's first seven entries, played without a boot sequence: timeline
// frame k is then display period k.
TEST(WarpTimeline, FlashesThenSixHundredFramesOfTheWarpedFractal) {
  Recorder recorder({5, 6, 7, 605});
  HeadlessDisplay display(&recorder);
  auto show = std::make_unique<Show>(display);
  display.set_video_mode(0x13);
  run_entries(*show, timeline.data(), 7, step_table.data());
  ASSERT_EQ(recorder.dacs.size(), 606u);  // period 0 and frames 1 to 605

  // Entry 255 is left out: the flash overlay writes its grey there on fade frames.
  auto all_levels = [&](std::size_t frame, int want) {
    for (int i = 0; i < 255 * 3; ++i) ASSERT_EQ(recorder.dacs[frame][static_cast<std::size_t>(i)], want) << frame << " " << i;
  };
  all_levels(2, 63);  // white
  all_levels(3, 63);
  all_levels(4, 0);   // black
  all_levels(5, 0);   // the fractal frame
  for (int frame = 6; frame <= 605; ++frame) {
    const auto& dac = recorder.dacs[static_cast<std::size_t>(frame)];
    ASSERT_EQ((std::array<int, 3>{dac[3 * 128], dac[3 * 128 + 1], dac[3 * 128 + 2]}), (std::array<int, 3>{63, 0, 63})) << frame;
    ASSERT_EQ(dac[3 * 127], 62) << frame;
  }

  // After frame 5 page_a holds the fractal as the map page and page_b is drawn and shown.
  ASSERT_EQ(show->roles.map, Page::a);
  ASSERT_EQ(show->roles.show, Page::b);
  auto fractal = std::make_unique<ImagePage>();
  render_fractal(*fractal, FractalWindow{});
  for (int i = 0; i < picture_size; ++i) ASSERT_EQ(show->page_a.bytes[static_cast<std::size_t>(i)], fractal->bytes[static_cast<std::size_t>(i)]) << i;

  const auto& frame5 = recorder.pictures.at(5);
  EXPECT_TRUE(std::all_of(frame5.begin(), frame5.end(), [](std::uint8_t b) { return b == 0; }));

  const auto& first = recorder.pictures.at(6);
  const auto& last = recorder.pictures.at(605);
  EXPECT_EQ(at(first, 0, 20), fractal->bytes[54402]);
  EXPECT_EQ(at(first, 319, 179), fractal->bytes[961]);
  EXPECT_EQ(at(last, 0, 20), fractal->bytes[10629]);
  for (const auto* picture : {&first, &last}) {
    for (int i = 0; i < 6400; ++i) ASSERT_EQ((*picture)[static_cast<std::size_t>(i)], 0);       // top band
    for (int i = 57600; i < 64000; ++i) ASSERT_EQ((*picture)[static_cast<std::size_t>(i)], 0);   // bottom band
    int set = 0, escaped = 0;
    for (int i = 6400; i < 57600; ++i) {
      const int colour = (*picture)[static_cast<std::size_t>(i)];
      ASSERT_TRUE(colour == 0 || (colour >= 33 && colour <= 160)) << i;
      set += colour == 0;
      escaped += colour != 0;
    }
    EXPECT_GT(set, 1000);  // both the set and its surroundings are in view
    EXPECT_GT(escaped, 10000);
  }
  EXPECT_NE(recorder.pictures.at(6), recorder.pictures.at(7));  // it ripples
}

}  // namespace
}  // namespace retrace
