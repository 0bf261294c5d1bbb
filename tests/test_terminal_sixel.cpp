// retrace --terminal in a terminal that draws sixel: xterm as a VT340 under
// Xvfb. Its device attributes name sixel, so the program draws with it, and a
// screenshot of the terminal shows the exact picture, scaled by a whole
// number: --screenshot's own PNG at that scale, pixel for pixel (each colour
// within sixel's precision, levels in hundredths).
#ifdef RETRACE_WINDOW
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_capture_support.h"
#include "test_png_reader.h"
#include "terminal_test_support.h"
#include "tests/window_test_support.h"

// Last: Xlib's macros clash with names above.
#include <X11/keysym.h>

namespace retrace {
namespace {

using namespace std::chrono_literals;
using window_test::Image;
using window_test::XConnection;

// Whether `picture` (indices and palette, at the given size) lies in `shot`
// with its top-left corner at `at`, every `step`th pixel within `tolerance`
// of its colour.
bool shown_at(const Image& shot, const testing::PngContents& picture, std::pair<int, int> at, int tolerance,
              int step = 1) {
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  if (at.first < 0 || at.second < 0 || at.first + w > shot.w || at.second + h > shot.h) return false;
  for (int y = 0; y < h; y += step)
    for (int x = (y * 7) % step; x < w; x += step) {
      const std::uint8_t* want = picture.palette.data() + 3 * picture.indices[static_cast<std::size_t>(y * w + x)];
      const std::uint8_t* got = shot.at(at.first + x, at.second + y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(want[c]) - int(got[c])) > tolerance) return false;
    }
  return true;
}

// Where `picture` lies in `shot`, every pixel within `tolerance` of its
// colour: the top-left corner, or (-1, -1) if nowhere.
std::pair<int, int> find_picture(const Image& shot, const testing::PngContents& picture, int tolerance) {
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  for (int oy = 0; oy + h <= shot.h; ++oy)
    for (int ox = 0; ox + w <= shot.w; ++ox)
      if (shown_at(shot, picture, {ox, oy}, tolerance, 13) && shown_at(shot, picture, {ox, oy}, tolerance)) return {ox, oy};
  return {-1, -1};
}

// Starts xterm as a VT340 with 256 colour registers, 120x45 cells, titled
// `title`, running the program with `args`.
pid_t start_xterm(const testing::Xvfb& server, const char* title, std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::string> all = {"xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256",
                                    "-geometry", "120x45", "-T", title, "-e", RETRACE_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/usr/bin/xterm", argv.data());
    _exit(127);
  }
  return pid;
}

// The pictures --screenshot writes for `period` at scales 1 to 4.
std::vector<testing::PngContents> screenshots(const testing::TempDir& dir, std::uint32_t period) {
  std::vector<testing::PngContents> pictures;
  for (int scale = 1; scale <= 4; ++scale) {
    const std::string file = dir.file("shot" + std::to_string(scale) + ".png");
    EXPECT_EQ(testing::run_shell("\"$RETRACE\" --screenshot " + std::to_string(period) + " " + file + " --scale " +
                                 std::to_string(scale)),
              0);
    pictures.push_back(testing::read_png(file));
  }
  return pictures;
}

// The scale at which the largest of `pictures` that fits `shot` is in it
// exactly (0: it is not), and where.
int largest_shown(const Image& shot, const std::vector<testing::PngContents>& pictures, std::pair<int, int>& at) {
  for (int scale = static_cast<int>(pictures.size()); scale >= 1; --scale) {
    const testing::PngContents& p = pictures[static_cast<std::size_t>(scale - 1)];
    if (static_cast<int>(p.width) > shot.w || static_cast<int>(p.height) > shot.h) continue;
    at = find_picture(shot, p, 3);
    return at.first >= 0 ? scale : 0;  // only the largest that fits counts
  }
  return 0;
}

TEST(TerminalSixel, ExploreModesTextLeavesThePictureWholeWhenItGoes) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/deps test)";
  if (access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "xterm is not installed (scripts/deps test)";
  testing::Xvfb server(1280, 1024);
  ASSERT_TRUE(server.running());
  testing::TempDir dir;
  // Without the paused mark, so that the picture shows whole at first.
  const pid_t xterm = start_xterm(server, "retrace-explore",
                                  {"--terminal", "--explore", "--start", "2700", "--commands",
                                   RETRACE_SOURCE_DIR "/tests/fixtures/no-osd.commands"});
  XConnection x(server.display());
  unsigned long window = 0;
  EXPECT_TRUE(testing::wait_for([&] { return (window = x.find_window("retrace-explore")) != 0; }, 20s));
  const std::vector<testing::PngContents> pictures = screenshots(dir, 2700);
  Image shot;
  std::pair<int, int> at{-1, -1};
  int scale = 0;
  testing::wait_for(
      [&] {
        shot = x.grab(window);
        return (scale = largest_shown(shot, pictures, at)) != 0;
      },
      20s);
  ASSERT_GE(scale, 2) << "the picture of period 2700 is not whole at the start";
  const testing::PngContents& picture = pictures[static_cast<std::size_t>(scale - 1)];
  // The information box and the help over the picture (i, F1), then gone
  // again (the same keys).
  const auto text_shown = [&](bool shown) {
    return testing::wait_for([&] { return shown_at(x.grab(window), picture, at, 3) != shown; }, 20s);
  };
  testing::press_keys(server.display(), window, {XK_i, XK_F1});
  EXPECT_TRUE(text_shown(true)) << "no text came over the picture";
  testing::press_keys(server.display(), window, {XK_i, XK_F1});
  EXPECT_TRUE(text_shown(false)) << "the picture of period 2700 is not whole once the text has gone";
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
}

TEST(TerminalSixel, XtermAsAVt340ShowsTheExactPictureScaledByAWholeNumber) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (scripts/deps test)";
  if (access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "xterm is not installed (scripts/deps test)";
  testing::Xvfb server(1280, 1024);
  ASSERT_TRUE(server.running());
  // The finished boot screen, period 2436: a key at period 0 ends the show
  // there, and --keep-open keeps it on the screen.
  const pid_t xterm = start_xterm(server, "retrace-sixel", {"--terminal", "--key-at", "0", "--keep-open"});
  testing::TempDir dir;
  XConnection x(server.display());
  unsigned long window = 0;
  EXPECT_TRUE(testing::wait_for([&] { return (window = x.find_window("retrace-sixel")) != 0; }, 20s));
  // Each whole-number scale's picture, largest first; the largest that fits
  // the terminal is the one it must show.
  const std::vector<testing::PngContents> pictures = screenshots(dir, 2436);
  Image shot;
  int found_scale = 0;
  std::pair<int, int> at{-1, -1};
  // No picture of the boot sequence is this one: the timeline's first frame
  // clears the rows where the boot's first lines are. It comes 35 s in.
  testing::wait_for(
      [&] {
        shot = x.grab(window);
        return (found_scale = largest_shown(shot, pictures, at)) != 0;
      },
      90s);
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
  ASSERT_NE(found_scale, 0) << "the terminal (" << shot.w << "x" << shot.h
                            << ") does not show the picture at the largest whole scale that fits";
  EXPECT_GE(found_scale, 2) << "a 120x45 terminal has room for twice the picture";
  // Around the picture: colour 0 (black in the boot screen) as the border.
  EXPECT_EQ(shot.at(at.first / 2, at.second / 2)[0], 0);
}

}  // namespace
}  // namespace retrace
#endif
