// Explore mode as a user meets it: build/retrace --explore in a real window
// on a private Xvfb server, driven by real key events through the XTest
// extension, its saved pictures compared with the raw stream.
#ifdef RETRACE_WINDOW
#include "tests/test_xvfb_support.h"
#include "tests/window_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "player/layout.h"
#include "run/option_texts.h"
#include "runtime/show_periods.h"

#include "test_capture_support.h"
#include "test_png_reader.h"

// Last: Xlib's macros clash with names above.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::RawStream;
using testing::Retrace;
using testing::TempDir;
using testing::XvfbWindow;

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

// Presses s and waits for the new retrace-NNNN.png (or retrace-NNNN-2.png)
// it saves in `here`; returns its period, or -1 when none comes.
int save_next(const std::string& display, unsigned long window, const TempDir& here, Retrace& retrace) {
  const std::vector<std::string> before = here.names();
  testing::press_keys(display, window, {XK_s});
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  while (std::chrono::steady_clock::now() < until && retrace.running()) {
    for (const std::string& name : here.names())
      if (name.starts_with("retrace-") && std::find(before.begin(), before.end(), name) == before.end())
        return std::stoi(name.substr(8));
    std::this_thread::sleep_for(20ms);
  }
  return -1;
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

  testing::press_keys(display_, window, {XK_comma, XK_comma, XK_comma, XK_s});
  expect_period(wait_for_png(here.file("retrace-2997.png"), retrace), stream2997, 2997);

  testing::press_keys(display_, window, {XK_End, XK_Home, XK_s});
  expect_period(wait_for_png(here.file("retrace-0000.png"), retrace), stream0, 0);
  // Saving again never replaces the first file.
  testing::press_keys(display_, window, {XK_s});
  expect_period(wait_for_png(here.file("retrace-0000-2.png"), retrace), stream0, 0);

  testing::press_keys(display_, window, {XK_q});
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
  testing::press_keys(display_, window, {XK_s});
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  while (retrace.error_text().find("not saved") == std::string::npos && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(retrace.error_text().find("the picture of period 100 was not saved"), std::string::npos)
      << retrace.error_text();
  EXPECT_TRUE(retrace.running()) << "the explorer should go on";
  testing::press_keys(display_, window, {XK_Escape});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit));
  EXPECT_EQ(retrace.exit_status(), 0);
}

// Types the character `sym` the way the server's layout makes it: the key
// that carries it, with Shift or AltGr (ISO_Level3_Shift) held as its
// level needs. Returns the level (1: Shift, 2: AltGr), -1 if the layout
// has no such character.
int type_character(const std::string& display, unsigned long window, KeySym sym) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return -1;
  XSetInputFocus(x, window, RevertToParent, CurrentTime);
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(x, &min_code, &max_code);
  KeyCode code = 0;
  int level = -1;
  for (int c = min_code; c <= max_code && level < 0; ++c)
    for (int l = 0; l < 4 && level < 0; ++l)
      if (XkbKeycodeToKeysym(x, static_cast<KeyCode>(c), 0, l) == sym) {
        code = static_cast<KeyCode>(c);
        level = l;
      }
  if (level < 0) {
    XCloseDisplay(x);
    return -1;
  }
  std::vector<KeyCode> held;
  if (level & 1) held.push_back(XKeysymToKeycode(x, XK_Shift_L));
  if (level & 2) held.push_back(XKeysymToKeycode(x, XK_ISO_Level3_Shift));
  for (KeyCode h : held) XTestFakeKeyEvent(x, h, True, CurrentTime);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  for (KeyCode h : held) XTestFakeKeyEvent(x, h, False, CurrentTime);
  XSync(x, False);
  XCloseDisplay(x);
  std::this_thread::sleep_for(20ms);
  return level;
}

bool set_layout(const std::string& display, const char* layout) {
  const std::string command = "setxkbmap -display " + display + " " + layout + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// On a French layout '.' is Shift+; : the window reads the character typed,
// not the key, so it still steps.
TEST_F(XvfbWindow, OnAFrenchLayoutTheTypedFullStopSteps) {
  if (!set_layout(display_, "fr")) GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)";
  TempDir here, reference;
  const RawStream stream(reference, 3002, 3002);
  Retrace retrace({"--explore", "--start", "3000"}, env(), here.path().string());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  ASSERT_EQ(type_character(display_, window, XK_period), 1) << "on the French layout '.' is Shift+;";
  ASSERT_EQ(type_character(display_, window, XK_period), 1);
  ASSERT_EQ(type_character(display_, window, XK_s), 0);
  expect_period(wait_for_png(here.file("retrace-3002.png"), retrace), stream, 3002);
  ASSERT_GE(type_character(display_, window, XK_q), 0);
  ASSERT_TRUE(retrace.wait(testing::prompt_limit));
}

// On a German layout ']' is AltGr+9: it still doubles the speed. Twice from
// 1x makes 4x, where the play clock moves the show on four periods a tick:
// every period that playing stops at is the start plus a multiple of four.
// Played and paused again and again, a dozen periods all on that grid; at 2x
// as many would be one chance in 4,096, at 1x less. Each pause waits for the
// window to show that it plays (its mark gone, a message), so that the two
// keys are not taken at the same moment.
TEST_F(XvfbWindow, OnAGermanLayoutAltGrNineIsFaster) {
  if (!set_layout(display_, "de")) GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils)";
  TempDir here;
  Retrace retrace({"--explore", "--start", "3000"}, env(), here.path().string());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  ASSERT_EQ(type_character(display_, window, XK_bracketright), 2) << "on the German layout ']' is AltGr+9";
  ASSERT_EQ(type_character(display_, window, XK_bracketright), 2);
  window_test::XConnection x(display_);
  std::set<int> stopped_at;
  for (int round = 0; stopped_at.size() < 12 && round < 200; ++round) {
    const window_test::Image paused = x.grab(window);
    testing::press_keys(display_, window, {XK_space});
    const auto changed = [&](const window_test::Image& s) { return s.w != 0 && s.rgb != paused.rgb; };
    ASSERT_TRUE(changed(x.grab_when(window, changed))) << "the window shows no change from the play";
    testing::press_keys(display_, window, {XK_space});
    const int period = save_next(display_, window, here, retrace);
    ASSERT_GE(period, 0) << "no picture saved: " << retrace.error_text();
    if (period != 3000) stopped_at.insert(period);
  }
  ASSERT_EQ(stopped_at.size(), 12u) << "it did not play";
  for (int period : stopped_at) EXPECT_EQ((period - 3000) % 4, 0) << "at 4x it stops only every fourth period: " << period;
  testing::press_keys(display_, window, {XK_q});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit));
}

// Space held down: the first press plays, the repeats that follow do not
// pause it again (a hold used to flip at the key-repeat rate). Seen in the
// paused mark, which shows while paused: after the hold an i shows the info
// box, and the picture it is first drawn on has no mark.
TEST_F(XvfbWindow, HoldingSpacePlaysOnce) {
  TempDir here;
  Retrace retrace({"--explore", "--start", "1"}, env(), here.path().string());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  window_test::XConnection x(display_);
  using window_test::Image;
  // The overlays as the player lays them out, with the message the last key
  // gave (the i: "info on").
  const auto layout_of = [](const Image& shot, bool paused, bool info) {
    PlayerState state;
    state.period = 1;
    state.last_period = show_last_period;
    state.paused = state.paused_mark = paused;
    state.info = info;
    if (info) state.messages = {"info on"};
    const PlayerView view{shot.w, shot.h, text_unit(shot.w, shot.h), picture_rect(shot.w, shot.h, false)};
    return layout_overlays(view, overlay_content(state, 0, {}));
  };
  const auto mark_shown = [&](const Image& s, bool info) {
    return s.w != 0 && window_test::text_box_drawn(s, layout_of(s, true, info).paused_mark);
  };
  ASSERT_TRUE(mark_shown(x.grab_when(window, [&](const Image& s) { return mark_shown(s, false); }), false))
      << "no paused mark at first";
  {
    Display* d = XOpenDisplay(display_.c_str());
    ASSERT_NE(d, nullptr);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    const KeyCode space = XKeysymToKeycode(d, XK_space);
    // Presses without releases, as a held key repeats: an even number, so a
    // toggle on every repeat would end paused where it began.
    for (int i = 0; i < 30; ++i) {
      XTestFakeKeyEvent(d, space, True, CurrentTime);
      XSync(d, False);
      std::this_thread::sleep_for(33ms);
    }
    XTestFakeKeyEvent(d, space, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
  }
  testing::press_keys(display_, window, {XK_i});
  const auto info_shown = [&](const Image& s) {
    return s.w != 0 && (window_test::text_box_drawn(s, layout_of(s, false, true).info) ||
                        window_test::text_box_drawn(s, layout_of(s, true, true).info));
  };
  const Image shot = x.grab_when(window, info_shown);
  ASSERT_TRUE(info_shown(shot)) << "no info box";
  ASSERT_FALSE(overlap(layout_of(shot, false, true).info.box, layout_of(shot, true, true).paused_mark.box))
      << "the info box would cover where the mark goes";
  EXPECT_FALSE(mark_shown(shot, true)) << "the hold left it paused";
  testing::press_keys(display_, window, {XK_q});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit));
}

// Esc closes the inspector first, and quits from the plain view.
TEST_F(XvfbWindow, EscClosesTheInspectorBeforeItQuits) {
  TempDir here;
  Retrace retrace({"--explore", "--start", "100"}, env(), here.path().string());
  const unsigned long window = wait_for_window(retrace);
  ASSERT_NE(window, 0u) << "no window appeared: " << retrace.error_text();
  // The keys are taken in order: the picture the s saves after the Esc comes
  // only if that Esc did not quit.
  testing::press_keys(display_, window, {XK_Tab, XK_Escape, XK_s});
  ASSERT_TRUE(wait_for_png(here.file("retrace-0100.png"), retrace).ok) << "Esc with the inspector open quit";
  EXPECT_TRUE(retrace.running());
  testing::press_keys(display_, window, {XK_Escape});
  ASSERT_TRUE(retrace.wait(testing::prompt_limit)) << "Esc from the plain view did not quit";
  EXPECT_EQ(retrace.exit_status(), 0);
}

// The build's keyframes are looked up beside the program: with them, with a
// damaged file and with none, a jump to the end right after opening gives
// the exact picture, and only --stats mentions them.
TEST_F(XvfbWindow, ExploreStartsFromTheKeyframesBesideItOrRunsWithout) {
  TempDir reference;
  const RawStream stream(reference, show_last_period, show_last_period);
  std::ifstream in(RETRACE_KEYFRAMES, std::ios::binary);
  std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 1000u);
  std::vector<char> damaged = good;
  damaged[damaged.size() / 2] ^= 0x10;
  struct Case {
    const char* name;
    const std::vector<char>* file;  // none: no file
    enum { all, the_first, none } taken;  // the_first: those before the damage
  };
  std::size_t all = 0;
  for (const Case& c : {Case{"the build's", &good, Case::all}, Case{"damaged", &damaged, Case::the_first},
                        Case{"cut short", nullptr, Case::none}, Case{"none", nullptr, Case::none}}) {
    // A copy of the program finds its modules and keyframes beside itself.
    TempDir bin, here;
    const std::filesystem::path built = std::filesystem::path(RETRACE_BINARY).parent_path();
    std::filesystem::copy_file(RETRACE_BINARY, bin.file("retrace"));
    std::filesystem::create_symlink(built / "libretrace_window.so", bin.file("libretrace_window.so"));
    if (c.file != nullptr || std::string(c.name) == "cut short") {
      std::ofstream out(bin.file("retrace-keyframes.z"), std::ios::binary);
      if (c.file != nullptr) out.write(c.file->data(), static_cast<std::streamsize>(c.file->size()));
      else out.write(good.data(), 100);
    }
    {
      std::ofstream script(here.file("jump.commands"));
      script << "goto end\nscreenshot\nquit\n";
    }
    Retrace run({"--explore", "--stats", "--commands", "jump.commands"}, env(), here.path().string(),
                bin.file("retrace"));
    ASSERT_TRUE(run.wait(testing::prompt_limit)) << c.name;
    const std::string said = run.error_text();
    EXPECT_EQ(run.exit_status(), 0) << c.name << ": " << said;
    const std::string end = "retrace-" + std::to_string(show_last_period) + ".png";
    expect_period(testing::read_png(here.file(end)), stream, show_last_period);
    const std::size_t at = said.find("keyframes at the start: ");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << said;
    const std::size_t taken = std::stoul(said.substr(at + 24));
    if (c.taken == Case::all) {
      all = taken;
      EXPECT_GT(all, 1u) << said;
    }
    if (c.taken == Case::the_first) {
      EXPECT_GT(taken, 0u) << said;
      EXPECT_LT(taken, all) << said;
    }
    if (c.taken == Case::none) {
      EXPECT_EQ(taken, 0u) << c.name << ": " << said;
    }
    EXPECT_EQ(said.find("keyframes"), at) << c.name << ": only the statistics mention them: " << said;
    // The program's one message is the screenshot's.
    EXPECT_EQ(said.find("retrace:"), said.rfind("retrace:")) << c.name << ": " << said;
    EXPECT_NE(said.find("retrace: period " + std::to_string(show_last_period) + " saved"), std::string::npos) << said;
  }
}

TEST(ExploreCommandLine, BadInputGivesOneLineAndWhereTheHelpIsWithStatusTwo) {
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
    EXPECT_EQ(said.substr(line_end + 1), usage_hint) << said;
  }
}

}  // namespace
}  // namespace retrace
#endif
