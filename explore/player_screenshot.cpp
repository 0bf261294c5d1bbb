/*
 * Encodes a period's picture as a PNG on disk, and reads command text whole before building a
 * Script from it. Failures come back through the return value and `error`; no state is kept
 * between calls.
 */
#include "explore/player_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "capture/png_file.h"

namespace retrace {

std::string save_screenshot(const PlayerRequest& request, const PeriodPicture& picture, std::string& error) {
  if (request.file.empty()) {
    // Room enough: the prefix and a 32-bit period's ten digits at most take 19 bytes with the
    // terminator; period 42 gives "retrace-0042".
    char stem[32];
    std::snprintf(stem, sizeof stem, "retrace-%04u", picture.period);
    return write_new_period_png(stem, picture.pixels.data(), picture.dac.data(), error);
  }
  // Encoded in memory first, so a failed encoding returns before the named file is touched.
  std::vector<std::uint8_t> bytes;
  if (!encode_period_png(picture.pixels.data(), picture.dac.data(), 0, bytes, error)) return {};
  if (!write_whole_file(request.file, bytes, false, error)) return {};
  return request.file;
}

bool read_commands(const std::string& path, std::string& text, std::string& error) {
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string commands_name(const std::string& path) { return path == "-" ? "commands" : path; }

bool load_commands(const std::string& path, std::unique_ptr<Script>& script, std::string& error) {
  // Cleared first, so an empty path (true) and a failed read (false) both leave `script` null.
  script.reset();
  if (path.empty()) return true;
  std::string text;
  if (!read_commands(path, text, error)) return false;
  script = std::make_unique<Script>(commands_name(path), text);
  return true;
}

}  // namespace retrace
