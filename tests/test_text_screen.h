#pragma once
// Test helpers for the text subsystem: reading text back off a picture by
// matching 8x8 cells against the font, and recorders that keep what the
// screen showed at each present or in chosen display periods.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/font8x8.h"
#include "platform/headless.h"
#include "runtime/image_page.h"

namespace retrace::testing {

// The character whose glyph has exactly the ink (any non-zero pixel) of the
// cell whose top-left pixel is at `position`: ' ' for an empty cell, '?' when
// no glyph of codes 32-126 matches.
inline char read_cell(const std::uint8_t* pixels, int position) {
  std::array<std::uint8_t, 8> ink{};
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k)
      if (pixels[position + r * screen_width + k] != 0) ink[r] |= static_cast<std::uint8_t>(0x80 >> k);
  for (int code = 32; code < 127; ++code) {
    bool same = true;
    for (int r = 0; r < 8 && same; ++r) same = font8x8[code * 8 + r] == ink[r];
    if (same) return static_cast<char>(code);
  }
  return '?';
}

// Text row `row` of the 40x25 cell grid from `column` on, trailing blanks dropped.
inline std::string read_text_row(const std::uint8_t* pixels, int row, int column = 0) {
  std::string text;
  for (int c = column; c < 40; ++c) text += read_cell(pixels, row * 8 * screen_width + c * 8);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// What a read-back row holds from `column` on ("" when it ends before).
inline std::string from_column(const std::string& row, std::size_t column) {
  return column < row.size() ? row.substr(column) : std::string();
}

// The distinct non-zero palette indices among picture rows [first_row, end_row).
inline std::set<int> ink_colours(const std::uint8_t* pixels, int first_row, int end_row) {
  std::set<int> colours;
  for (int i = first_row * screen_width; i < end_row * screen_width; ++i)
    if (pixels[i] != 0) colours.insert(pixels[i]);
  return colours;
}

// The 6-bit levels of one colour table entry.
inline std::array<int, 3> dac_entry(const std::uint8_t* dac, int entry) {
  return {dac[entry * 3], dac[entry * 3 + 1], dac[entry * 3 + 2]};
}

inline std::array<int, 3> grey(int level) { return {level, level, level}; }

// What the screen held right after one present.
struct PresentShot {
  std::uint32_t retrace = 0;               // retraces since program start
  std::array<std::string, 25> rows;        // every text row, read back
  std::vector<std::uint8_t> band;          // picture rows 180-199
  std::set<int> text_ink, band_ink;        // colours above and inside the band
  std::array<int, 3> entry_254{}, entry_255{};
  bool blank = false;                      // the whole picture is colour 0
};

// A headless display that keeps a PresentShot of every present.
class PresentRecorder : public HeadlessDisplay {
 public:
  void present(const ImagePage& page) override {
    HeadlessDisplay::present(page);
    PresentShot shot;
    shot.retrace = period();
    for (int row = 0; row < 25; ++row) shot.rows[row] = read_text_row(screen(), row);
    shot.band.assign(screen() + 180 * screen_width, screen() + picture_size);
    shot.text_ink = ink_colours(screen(), 0, 180);
    shot.band_ink = ink_colours(screen(), 180, 200);
    shot.entry_254 = dac_entry(dac(), 254);
    shot.entry_255 = dac_entry(dac(), 255);
    shot.blank = shot.text_ink.empty() && shot.band_ink.empty();
    shots.push_back(std::move(shot));
  }
  std::vector<PresentShot> shots;
};

// A period sink that counts the periods and keeps copies of chosen ones.
class PeriodRecorder : public PeriodSink {
 public:
  explicit PeriodRecorder(std::set<std::uint32_t> keep) : keep_(std::move(keep)) {}
  struct Image {
    std::vector<std::uint8_t> pixels, dac;
  };
  void period_image(const PeriodImage& image) override {
    ++count;
    last = image.period;
    if (keep_.count(image.period) != 0)
      kept[image.period] = {{image.pixels, image.pixels + picture_size}, {image.dac, image.dac + 768}};
  }
  std::uint32_t count = 0, last = 0;
  std::map<std::uint32_t, Image> kept;

 private:
  std::set<std::uint32_t> keep_;
};

}  // namespace retrace::testing
