/*
 * Saves a picture by one of two routes: without a name, write_new_period_png picks and writes the
 * file; with one, the PNG is encoded in memory before the disk is touched, so a failed encoding
 * leaves no file behind.
 */
#include "explore/player_screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/file_calls.h"
#include "capture/png_file.h"

namespace retrace {

SaveOutcome save_screenshot(const PeriodPicture& picture, const std::string& file, bool replace) {
  using Kind = SaveOutcome::Kind;
  std::string error;
  if (file.empty()) {
    char stem[32];
    // Four digits are a minimum: period 37 gives retrace-0037, 12345 keeps all five.
    std::snprintf(stem, sizeof stem, "retrace-%04u", picture.period);
    std::string name = write_new_period_png(stem, picture.pixels.data(), picture.dac.data(), error);
    return name.empty() ? SaveOutcome{Kind::not_saved, error} : SaveOutcome{Kind::saved, name};
  }
  std::vector<std::uint8_t> bytes;
  if (!encode_period_png(picture.pixels.data(), picture.dac.data(), 0, bytes, error)) return {Kind::not_saved, error};
  bool claimed = false;
  if (!replace) {
    const int fd = create_new_file(file);
    if (fd < 0 && errno == EEXIST)
      return {Kind::not_saved, file + " exists (screenshot " + file + " replace replaces it)"};
    if (fd < 0) return {Kind::not_saved, file + ": " + std::strerror(errno)};
    close_file(fd);
    claimed = true;
  }
  if (!write_whole_file(file, bytes, true, error)) {
    // Only the empty file claimed above is removed; under `replace` the name may hold the user's
    // earlier file.
    if (claimed) remove_file(file);
    return {Kind::not_saved, error};
  }
  return {Kind::saved, file};
}

}  // namespace retrace
