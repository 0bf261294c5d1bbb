/*
 * Picks a fullscreen mode in one pass over the list, then words the outcome: a negative index
 * selects the sentence about staying at the desktop's mode, any other the one naming the mode
 * taken.
 */
#include "window/display_mode_choice.h"

#include <algorithm>
#include <cstdlib>

#include "pacing/presentation_policy.h"

namespace retrace {

int choose_refresh_mode(const std::vector<DisplayModeSpec>& modes, int desktop_w, int desktop_h) {
  const long long desktop = static_cast<long long>(desktop_w) * desktop_h;
  int best = -1;
  // The rate is compared last: with a 1920x1080 desktop, 1280x720 (1,152,000 pixels fewer) beats
  // 2560x1440 (1,612,800 more) whatever their rates.
  const auto better = [&](const DisplayModeSpec& a, const DisplayModeSpec& b) {
    // Width and height are both compared, since area alone cannot tell 1920x1080 from 1080x1920.
    const bool a_desktop = a.w == desktop_w && a.h == desktop_h, b_desktop = b.w == desktop_w && b.h == desktop_h;
    if (a_desktop != b_desktop) return a_desktop;
    const long long a_area = static_cast<long long>(a.w) * a.h, b_area = static_cast<long long>(b.w) * b.h;
    if (std::llabs(a_area - desktop) != std::llabs(b_area - desktop))
      return std::llabs(a_area - desktop) < std::llabs(b_area - desktop);
    if (a_area != b_area) return a_area > b_area;
    return a.hz > b.hz;
  };
  for (std::size_t i = 0; i < modes.size(); ++i) {
    if (whole_multiple(modes[i].hz, 70) == 0) continue;
    // Testing `best < 0` first keeps -1 from being used as an index; among equal modes the
    // earliest stays.
    if (best < 0 || better(modes[i], modes[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
  }
  return best;
}

std::string mode_text(const DisplayModeSpec& m) {
  return std::to_string(m.w) + "x" + std::to_string(m.h) + ", " +
         (m.hz > 0 ? std::to_string(m.hz) + " Hz" : std::string("an unknown rate"));
}

std::string refresh_mode_line(const std::vector<DisplayModeSpec>& modes, int chosen, const DisplayModeSpec& desktop) {
  if (chosen >= 0) {
    // `chosen` must be an index into this same list.
    const DisplayModeSpec& m = modes[static_cast<std::size_t>(chosen)];
    return "fullscreen at " + mode_text(m) + " (" + std::to_string(whole_multiple(m.hz, 70)) + " x 70 Hz)";
  }
  std::vector<int> rates;
  // Modes of different sizes can share a rate, so each rate is kept once; unknown ones (0) are
  // left out.
  for (const DisplayModeSpec& m : modes)
    if (m.hz > 0 && std::find(rates.begin(), rates.end(), m.hz) == rates.end()) rates.push_back(m.hz);
  std::sort(rates.begin(), rates.end());
  std::string listed;
  for (int hz : rates) listed += (listed.empty() ? "" : ", ") + std::to_string(hz);
  return "the display offers no mode at a multiple of 70 Hz (" +
         (listed.empty() ? std::string("it lists no rates") : "its rates: " + listed + " Hz") +
         "); fullscreen at the desktop's " + mode_text(desktop);
}

}  // namespace retrace
