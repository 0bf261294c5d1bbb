#pragma once
// Runs the whole show headless and digests each display period's raw record
// (64,000 indices and the 1,024-byte palette), for the regression file.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "capture/raw_writer.h"
#include "platform/headless.h"
#include "runtime/seek_engine.h"
#include "runtime/show.h"

namespace retrace {

// A 64-bit digest of 8-byte words. Each step is a bijection of the state for a
// given word, so a change in any one word always changes the digest.
inline std::uint64_t digest_words(const std::uint8_t* data, std::size_t size, std::uint64_t h) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

// One period's raw record digested: its indices, then its palette words.
inline std::uint64_t record_digest(const std::uint8_t* pixels, const std::uint8_t* dac) {
  std::uint8_t palette[raw_palette_bytes];
  raw_palette(dac, palette);
  return digest_words(palette, raw_palette_bytes, digest_words(pixels, 64000, 0xCBF29CE484222325ull));
}

// The same for a picture the seek engine gives.
inline std::uint64_t digest_of(const PeriodPicture& picture) {
  return record_digest(picture.pixels.data(), picture.dac.data());
}

class DigestSink : public PeriodSink {
 public:
  void period_image(const PeriodImage& image) override { digests.push_back(record_digest(image.pixels, image.dac)); }
  std::vector<std::uint64_t> digests;
};

inline std::vector<std::uint64_t> show_digests(const std::vector<std::uint32_t>& key_periods) {
  DigestSink sink;
  HeadlessDisplay display(&sink);
  for (std::uint32_t period : key_periods) display.schedule_key(period);
  auto show = std::make_unique<Show>(display);
  start_up(*show);
  return sink.digests;
}

// The runs the regression file pins: no key, and a key at a few periods
// (program start, during the warp, during the scenes, during the final hold).
inline const std::vector<std::vector<std::uint32_t>>& digest_runs() {
  static const std::vector<std::vector<std::uint32_t>> runs = {{}, {0}, {2700}, {4500}, {5600}};
  return runs;
}

}  // namespace retrace
