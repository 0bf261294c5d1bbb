#pragma once
// The picture of a period as --screenshot N writes it, made once per period
// and kept for the test binary's run: what every saved screenshot is held
// against, byte for byte.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/test_xvfb_support.h"
#include "test_capture_support.h"

namespace retrace::testing {

inline std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::vector<char>& reference_png(std::uint32_t period) {
  static TempDir dir;
  static std::map<std::uint32_t, std::vector<char>> made;
  const auto found = made.find(period);
  if (found != made.end()) return found->second;
  const std::string file = dir.file("reference-" + std::to_string(period) + ".png");
  Retrace shot({"--screenshot", std::to_string(period), file}, {});
  EXPECT_TRUE(shot.wait(prompt_limit));
  EXPECT_EQ(shot.exit_status(), 0) << shot.error_text();
  return made[period] = file_bytes(file);
}

// Waits for `path` to hold a whole PNG (its name appears first, empty, and
// the bytes under it once written), while `run` runs; its bytes, or none.
inline std::vector<char> wait_for_file(const std::string& path, Retrace& run) {
  const auto until = std::chrono::steady_clock::now() + prompt_limit;
  while (std::chrono::steady_clock::now() < until) {
    std::vector<char> bytes = file_bytes(path);
    // A PNG ends with its IEND chunk and that chunk's check.
    static constexpr char iend[] = {'I', 'E', 'N', 'D', '\xAE', '\x42', '\x60', '\x82'};
    if (bytes.size() > 8 && std::equal(std::end(iend) - 8, std::end(iend), bytes.end() - 8)) return bytes;
    if (!run.running()) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

}  // namespace retrace::testing
