// Explore mode as a user meets it: build/retrace --explore in a real window
// on a private Xvfb server, driven by real key events through the XTest
// extension, its saved pictures compared with the raw stream.
#ifdef RETRACE_WINDOW
#include "tests/test_xvfb_support.h"

#include <filesystem>

#include "test_capture_support.h"
#include "test_png_reader.h"

// Last: Xlib's macros clash with names above.
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::RawStream;
using testing::Retrace;
using testing::TempDir;
using testing::XvfbWindow;

// Presses and releases each key in turn, as a keyboard would, with the
// window focused (there is no window manager to give it focus).
void press_keys(const std::string& display, unsigned long window, const std::vector<KeySym>& keys) {
  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  for (KeySym key : keys) {
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(20ms);
  }
  XCloseDisplay(x);
}

// Waits for a complete PNG at `path`: the name appears first, empty, and
// the data under it once written.
testing::PngContents wait_for_png(const std::string& path, Retrace& retrace) {
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  while (std::chrono::steady_clock::now() < until && retrace.running()) {
    std::error_code ignored;
    if (std::filesystem::file_size(path, ignored) > 0) {
      testing::PngContents png = testing::read_png(path);
      if (png.ok) return png;
    }
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

// The saved file holds the period's picture exactly: its indices, its colour
// table, and the screen's 5:6 pixel shape, as --screenshot writes it.
void expect_period(const testing::PngContents& png, const RawStream& stream, std::uint32_t period) {
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 320u);
  ASSERT_EQ(png.height, 200u);
  const testing::RawRecord record = stream.period(period);
  EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), record.pixels)) << "period " << period;
  ASSERT_EQ(png.palette.size(), 768u);
  for (int e = 0; e < 256; ++e) {
    const std::uint8_t* word = record.palette + 4 * e;
    EXPECT_EQ(png.palette[3 * e], word[2]) << "entry " << e;
    EXPECT_EQ(png.palette[3 * e + 1], word[1]) << "entry " << e;
    EXPECT_EQ(png.palette[3 * e + 2], word[0]) << "entry " << e;
  }
  EXPECT_TRUE(png.has_phys);
  EXPECT_EQ(png.per_unit_x, 6u);
  EXPECT_EQ(png.per_unit_y, 5u);
}

TEST_F(XvfbWindow, ExploreStepsBackSavesExactPicturesAndQuits) {
  TempDir here, reference;
  const RawStream stream0(reference, 0, 0), stream2997(reference, 2997, 2997);
  Retrace retrace({"--explore", "--start", "3000"}, env(), here.path().string());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();

  press_keys(display_, window, {XK_comma, XK_comma, XK_comma, XK_s});
  expect_period(wait_for_png(here.file("retrace-2997.png"), retrace), stream2997, 2997);

  press_keys(display_, window, {XK_End, XK_Home, XK_s});
  expect_period(wait_for_png(here.file("retrace-0000.png"), retrace), stream0, 0);
  // Saving again never replaces the first file.
  press_keys(display_, window, {XK_s});
  expect_period(wait_for_png(here.file("retrace-0000-2.png"), retrace), stream0, 0);

  press_keys(display_, window, {XK_q});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit)) << "q did not quit";
  EXPECT_EQ(retrace.exit_status(), 0) << retrace.error_text();
  const std::string said = retrace.error_text();
  EXPECT_NE(said.find("retrace-2997.png"), std::string::npos) << said;
  EXPECT_NE(said.find("retrace-0000-2.png"), std::string::npos) << said;
}

TEST_F(XvfbWindow, ExploreSaysWhyAPictureCannotBeSavedAndGoesOn) {
  // A working directory that is removed while the explorer runs: no file
  // can be made there, whoever the user is.
  TempDir here;
  const std::string gone = here.file("gone");
  std::filesystem::create_directory(gone);
  Retrace retrace({"--explore", "--start", "100"}, env(), gone);
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  std::filesystem::remove(gone);
  press_keys(display_, window, {XK_s});
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  while (retrace.error_text().find("not saved") == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(retrace.error_text().find("the picture of period 100 was not saved"), std::string::npos)
      << retrace.error_text();
  EXPECT_TRUE(retrace.running()) << "the explorer should go on";
  press_keys(display_, window, {XK_Escape});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit));
  EXPECT_EQ(retrace.exit_status(), 0);
}

TEST(ExploreCommandLine, BadInputGivesOneLineAndTheUsageWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--explore", "--start", "9999"},
      {"--explore", "--start", "soon"},
      {"--explore", "--key-at", "100", "--start", "3000"},
      {"--explore", "--render", "show.mkv"},
      {"--explore", "--screenshot", "5", "a.png"},
      {"--start", "10"},
  };
  for (const auto& args : cases) {
    Retrace retrace(args, {{"DISPLAY", nullptr}});
    ASSERT_TRUE(retrace.wait(testing::prompt_limit));
    EXPECT_EQ(retrace.exit_status(), 2) << args[1];
    const std::string said = retrace.error_text();
    EXPECT_EQ(said.rfind("retrace: ", 0), 0u) << said;
    const std::size_t line_end = said.find('\n');
    EXPECT_EQ(said.compare(line_end + 1, 6, "usage:"), 0) << said;
  }
}

}  // namespace
}  // namespace retrace
#endif
