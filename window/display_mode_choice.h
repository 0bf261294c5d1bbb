#pragma once
// The display mode --refresh 70 asks for in fullscreen: one at a whole
// multiple of the show's 70 Hz, so that --sync even shows every period for
// the same number of refreshes. No SDL here: the window hands in the modes
// the display lists.

#include <string>
#include <vector>

namespace retrace {

struct DisplayModeSpec {
  int w = 0, h = 0;
  int hz = 0;  // as the display lists it; 0: not known
};

// The index in `modes` of the one to take: at a whole multiple of 70 Hz
// (within 0.5 %), at the desktop's resolution if any is, else at the
// nearest resolution (the fewest pixels more or less; the larger of two as
// near); the highest such rate there. -1 where no mode is at a multiple.
int choose_refresh_mode(const std::vector<DisplayModeSpec>& modes, int desktop_w, int desktop_h);

// "1920x1080, 140 Hz".
std::string mode_text(const DisplayModeSpec& mode);

// The one line that says what fullscreen got: "fullscreen at 1920x1080,
// 140 Hz (2 x 70 Hz)", or that the display offers no mode at a multiple of
// 70 Hz and fullscreen stays at the desktop's.
std::string refresh_mode_line(const std::vector<DisplayModeSpec>& modes, int chosen, const DisplayModeSpec& desktop);

}  // namespace retrace
