// retrace --terminal in a real terminal (tmux): the cells of known periods,
// the picture's light kept, following the terminal's size, and the terminal
// given back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/colours.h"
#include "platform/screen_geometry.h"
#include "runtime/seek_engine.h"
#include "runtime/show_periods.h"
#include "terminal_test_support.h"

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::TmuxPane;

constexpr Rgb white{255, 255, 255};

// A pane at 160x50 running the program with `args`, started once the shell's
// screen and settings are noted.
struct ShowInPane {
  TempDir dir;
  std::unique_ptr<TmuxPane> pane;
  std::string screen_before, cursor_before, title_before;

  explicit ShowInPane(const std::string& args, int cols = 160, int rows = 50) {
    pane = std::make_unique<TmuxPane>(dir, testing::program_script(dir, args), cols, rows);
    EXPECT_TRUE(testing::wait_for([&] { return std::filesystem::exists(dir.file("ready")); }, 10s));
    screen_before = pane->text();
    cursor_before = pane->cursor();
    title_before = pane->format("#{pane_title}");
    std::ofstream(dir.file("go")).flush();
  }
  bool started() const {
    return testing::wait_for([&] { return pane->text() != screen_before || std::filesystem::exists(dir.file("done")); }, 10s);
  }
  // Waits for every cell of the screen to be `colour`, both halves.
  bool all_cells(Rgb colour, std::chrono::milliseconds limit) const {
    return testing::wait_for(
        [&] {
          const CellGrid grid = pane->cells();
          if (grid.rows != pane->rows()) return false;
          for (int row = 0; row < pane->rows(); ++row)
            for (int col = 0; col < pane->cols(); ++col)
              if (grid.at(col, row) != Cell{colour, colour}) return false;
          return true;
        },
        limit);
  }
  // After the program ended: its status, and the terminal as it was.
  int finished(std::chrono::milliseconds limit = 20s) const {
    EXPECT_TRUE(testing::wait_for([&] { return std::filesystem::exists(dir.file("done")); }, limit))
        << "the program did not end; its error output: " << testing::file_text(dir.file("stderr"));
    EXPECT_EQ(testing::file_text(dir.file("stty-after")), testing::file_text(dir.file("stty-before")))
        << "the terminal's settings changed";
    EXPECT_EQ(pane->text(), screen_before) << "the screen is not as it was";
    EXPECT_EQ(pane->cursor(), cursor_before) << "the cursor is not where it was";
    // tmux takes an APC string for the pane's title: a query sent to it
    // would be left there.
    EXPECT_EQ(pane->format("#{pane_title}"), title_before) << "the pane's title changed";
    return std::atoi(testing::file_text(dir.file("status")).c_str());
  }
  int pid() const { return std::stoi(testing::file_text(dir.file("pid"))); }
};

bool have_tmux() { return testing::have_program("tmux"); }

// Period 2438 (timeline frame 3): every pixel colour 0, white, the message
// white on white too. A key at 2438 ends the show with it; --keep-open
// keeps it on the screen.
void the_white_flash_is_white_in_every_cell_and_follows_the_terminals_size(ShowInPane& run) {
  EXPECT_TRUE(run.all_cells(white, 60s)) << "not every cell became white";
  run.pane->resize(200, 61);
  EXPECT_TRUE(run.all_cells(white, 5s)) << "not every cell white after the terminal grew to 200x61";
  run.pane->resize(90, 30);
  EXPECT_TRUE(run.all_cells(white, 5s)) << "not every cell white after the terminal shrank to 90x30";
  run.pane->resize(160, 50);
  run.pane->keys("q");
  EXPECT_EQ(run.finished(), 0);
}

// Period 2437 (timeline frame 2): all white but the message in grey 55,
// which lies in the bottom band of the picture (rows 160 and below).
void the_first_flash_is_white_around_its_grey_message(ShowInPane& run) {
  const Rgb grey{level_to_8bit(55), level_to_8bit(55), level_to_8bit(55)};
  bool grey_seen = false, top_white = false;
  testing::wait_for(
      [&] {
        const CellGrid grid = run.pane->cells();
        if (grid.rows < 50) return false;
        top_white = true;
        for (int row = 0; row < 40; ++row)  // picture rows 0-159
          for (int col = 0; col < 160; ++col) top_white = top_white && grid.at(col, row) == Cell{white, white};
        grey_seen = false;
        for (int row = 40; row < 50; ++row)
          for (int col = 0; col < 160; ++col) {
            const Cell& c = grid.at(col, row);
            // A half cell over some of the message's pixels is a blend of
            // its grey and the white around it.
            for (const Rgb& half : {c.top, c.bottom})
              grey_seen = grey_seen || (half.r < 255 && half.r >= grey.r && half.g == half.r && half.b == half.r);
          }
        return top_white && grey_seen;
      },
      60s);
  EXPECT_TRUE(top_white) << "the cells above the message are not all white";
  EXPECT_TRUE(grey_seen) << "no cell shows the message's grey";
  run.pane->keys("q");
  EXPECT_EQ(run.finished(), 0);
}

double light(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// A key at period 0 ends the show at the first poll, timeline frame 1:
// period 2436, the finished boot screen with its top 20 picture rows cleared.
void the_boot_screens_cells_have_the_pictures_mean_light(ShowInPane& run) {
  constexpr std::uint32_t period = 2436;
  SeekEngine engine({0});
  ASSERT_EQ(engine.last_period(), period);
  const PeriodPicture& picture = engine.seek(period);
  std::array<std::uint8_t, colour_entries * 3> palette{};
  convert_colour_table(picture.dac.data(), rgb_layout, palette.data());
  double expected = 0;
  for (std::uint8_t p : picture.pixels) expected += light(Rgb{palette[p * 3], palette[p * 3 + 1], palette[p * 3 + 2]});
  expected /= static_cast<double>(picture.pixels.size());
  ASSERT_GT(expected, 5.0) << "the boot screen has text to measure";
  ASSERT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.begin() + 20 * 320, [](std::uint8_t p) { return p == 0; }));
  const Rgb black{palette[0], palette[1], palette[2]};
  // The picture's half cells: 160x100 square half cells hold a 4:3 picture
  // 100 tall and 133 wide (4/3 of 100), 13 from the left.
  const ScreenRect rect = letterbox_rect(160, 100);
  ASSERT_EQ(rect, (ScreenRect{13, 0, 133, 100}));
  // Every boot screen before it has text in its top rows, or none at all:
  // the top cleared and the light of the text below is this period's.
  double measured = 0;
  bool top_cleared = false;
  EXPECT_TRUE(testing::wait_for(
      [&] {
        const CellGrid grid = run.pane->cells();
        if (grid.rows < 50) return false;
        top_cleared = true;
        for (int row = 0; row < 5; ++row)  // half cells 0-9: picture rows 0-19
          for (int x = rect.x; x < rect.x + rect.w; ++x) top_cleared = top_cleared && grid.at(x, row) == Cell{black, black};
        measured = 0;
        for (int y = rect.y; y < rect.y + rect.h; ++y)
          for (int x = rect.x; x < rect.x + rect.w; ++x) {
            const Cell& c = grid.at(x, y / 2);
            measured += light(y % 2 ? c.bottom : c.top);
          }
        measured /= rect.w * rect.h;
        return top_cleared && std::abs(measured - expected) <= 0.03 * expected;
      },
      60s))
      << "the top rows " << (top_cleared ? "cleared" : "not cleared") << "; the cells' mean light " << measured
      << ", the picture's " << expected;
  run.pane->keys("q");
  EXPECT_EQ(run.finished(), 0);
}

// A key at 2436 ends the show at its first timeline frame; without
// --keep-open the program then ends and gives the terminal back.
void the_end_of_the_show_gives_the_terminal_back(ShowInPane& run) { EXPECT_EQ(run.finished(60s), 0); }

// These need the timeline's first frames, which come after the boot
// sequence's 35 s in real time: each in a pane of its own, all started
// together, so that the boot is waited for once.
TEST(TerminalPlay, TheFirstFramesAfterTheBootShowInTheirCellsAndTheEndGivesTheTerminalBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  struct AfterBoot {
    const char* args;
    void (*check)(ShowInPane&);
  };
  const AfterBoot runs[] = {
      {"--terminal=blocks --key-at 0 --keep-open", the_boot_screens_cells_have_the_pictures_mean_light},
      {"--terminal --key-at 2437 --keep-open", the_first_flash_is_white_around_its_grey_message},
      {"--terminal=blocks --key-at 2438 --keep-open", the_white_flash_is_white_in_every_cell_and_follows_the_terminals_size},
      {"--terminal --key-at 2436", the_end_of_the_show_gives_the_terminal_back},
  };
  std::vector<std::unique_ptr<ShowInPane>> panes;
  for (const AfterBoot& run : runs) panes.push_back(std::make_unique<ShowInPane>(run.args));
  for (std::size_t i = 0; i < panes.size(); ++i) {
    SCOPED_TRACE(runs[i].args);
    EXPECT_TRUE(panes[i]->started());
    runs[i].check(*panes[i]);
  }
}

struct WayOut {
  const char* name;
  int signal;  // 0: the key q; -1: the keys Ctrl-C
  int status;  // as the shell reports it
};

class TerminalWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, GivesTheTerminalBackAsItWas) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  const WayOut& way = GetParam();
  ShowInPane run("--terminal");
  ASSERT_TRUE(run.started());
  // The picture is up: the border, colour 0, black in the boot.
  EXPECT_TRUE(testing::wait_for(
      [&] {
        const CellGrid grid = run.pane->cells();
        return grid.rows > 0 && grid.at(0, 0) == Cell{Rgb{0, 0, 0}, Rgb{0, 0, 0}};
      },
      10s));
  if (way.signal == 0)
    run.pane->keys("q");
  else if (way.signal < 0)
    run.pane->keys("C-c");  // raw mode: a byte for the program, not a signal
  else
    ::kill(run.pid(), way.signal);
  EXPECT_EQ(run.finished(), way.status) << testing::file_text(run.dir.file("stderr"));
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalWayOut,
                         ::testing::Values(WayOut{"q", 0, 0}, WayOut{"ctrl_c", -1, 128 + SIGINT},
                                           WayOut{"sigterm", SIGTERM, 128 + SIGTERM},
                                           WayOut{"sighup", SIGHUP, 128 + SIGHUP},
                                           WayOut{"sigint", SIGINT, 128 + SIGINT},
                                           WayOut{"sigquit", SIGQUIT, 128 + SIGQUIT},
                                           WayOut{"crash", SIGSEGV, 128 + SIGSEGV},
                                           WayOut{"abort", SIGABRT, 128 + SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalPlay, NoQueryLeavesATraceInTmux) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  for (const char* args : {"--terminal", "--terminal --explore --start 2700"}) {
    TempDir dir;
    TmuxPane pane(dir, testing::program_script(dir, args), 100, 30);
    ASSERT_TRUE(testing::wait_for([&] { return std::filesystem::exists(dir.file("ready")); }, 10s));
    pane.tmux("select-pane -t show -T 'the title before'");
    const std::string screen = pane.text();
    std::ofstream(dir.file("go")).flush();
    // The picture is up (the queries answered), then q.
    EXPECT_TRUE(testing::wait_for([&] { return pane.format("#{alternate_on}") == "1" && pane.text() != screen; }, 20s))
        << args;
    pane.keys("q");
    EXPECT_TRUE(testing::wait_for([&] { return std::filesystem::exists(dir.file("done")); }, 20s)) << args;
    EXPECT_EQ(pane.format("#{pane_title}"), "the title before") << args;
    EXPECT_EQ(pane.text(), screen) << args;
  }
}

// Sixel or kitty asked for where the picture does not fit: tmux tells cells
// of 16x32 pixels, so 19 columns are 304 pixels, short of the picture's 320.
// The blocks draw, and --stats and a note say so; grown, the terminal gets
// sixel's pictures (which tmux 3.3a does not show: the blocks go, and the
// screen is cleared).
TEST(TerminalPlay, StatsNameTheBlocksWhereTheyStoodIn) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  const std::string no_room = "the terminal has no room for the 320x240 picture above its bottom line";
  for (const std::string drawing : {"sixel", "kitty"}) {
    ShowInPane run("--terminal=" + drawing + " --stats", 19, 20);
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(testing::wait_for([&] { return run.pane->text().find(upper_half_block) != std::string::npos; }, 20s))
        << drawing << ": no blocks drawn";
    std::string named = "blocks in place of " + drawing + " (" + no_room + ") at 19x20 cells";
    if (drawing == "sixel") {
      run.pane->resize(160, 50);
      EXPECT_TRUE(
          testing::wait_for([&] { return run.pane->text().find(upper_half_block) == std::string::npos; }, 10s))
          << "the blocks stay where sixel fits";
      named = "sixel, and blocks in its place (" + no_room + ") at 19x20 cells";
      run.pane->resize(19, 20);
    }
    run.pane->keys("q");
    EXPECT_EQ(run.finished(), 0);
    const std::string err = testing::file_text(run.dir.file("stderr"));
    EXPECT_NE(err.find("\nterminal: " + named + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("retrace: drew blocks in place of " + drawing + ": " + no_room + "\n"), std::string::npos) << err;
  }
}

TEST(TerminalPlay, WithoutATerminalSaysSoInOneLine) {
  TempDir dir;
  int status = 0;
  testing::command_output(std::string(RETRACE_BINARY) + " --terminal > " + dir.file("out") + " 2> " +
                              dir.file("err") + " < /dev/null",
                          &status);
  EXPECT_EQ(status, 2);
  const std::string err = testing::file_text(dir.file("err"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("terminal"), std::string::npos) << err;
  EXPECT_EQ(testing::file_text(dir.file("out")), "");
}

}  // namespace
}  // namespace retrace

namespace retrace {
namespace {

// Explore mode's keys land on exact periods: each `s` saves the shown period
// as retrace-NNNN.png, byte for byte the file --screenshot NNNN writes.
// The n-th save of a period (from 1) is retrace-NNNN.png, then
// retrace-NNNN-2.png and so on: a save never replaces a file.
std::string saved_name(std::uint32_t period, int n = 1) {
  char name[40];
  if (n == 1)
    std::snprintf(name, sizeof name, "retrace-%04u.png", period);
  else
    std::snprintf(name, sizeof name, "retrace-%04u-%d.png", period, n);
  return name;
}

TEST(TerminalExplore, KeysLandOnTheExactPeriods) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  ShowInPane run("--terminal --explore --start 2700");
  ASSERT_TRUE(run.started());
  struct Step {
    const char* keys;  // tmux send-keys names
    std::uint32_t period;
  };
  // From 2700, paused: one forward; 5 s (350 periods) on; one back; 1 s
  // (70) back with Shift; the first and the last period.
  // Then a click (an SGR mouse press and release) on the bottom line, cell
  // 80 of 160: the timeline's track runs from one cell in on either side, so
  // the cell's centre lies 636 of its 1,264 pixels along (8 to a cell): period
  // 636 x 5955 / 1264 = 2996.3, the nearest 2996.
  // From the end, Page Up goes to the last section's start and Page Down
  // back to the end.
  const std::uint32_t last_section = section_of(show_last_period).first_period;
  const Step steps[] = {{".", 2701},     {"Right", 3051}, {",", 3050},  {"S-Left", 2980}, {"Home", 0},
                        {"End", 5955},   {"PPage", last_section}, {"NPage", show_last_period},
                        {"-H 1b 5b 3c 30 3b 38 31 3b 35 30 4d 1b 5b 3c 30 3b 38 31 3b 35 30 6d", 2996}};
  std::map<std::uint32_t, int> saves;
  std::vector<std::string> names;
  for (const Step& step : steps) {
    run.pane->keys(step.keys);
    run.pane->keys("s");
    const std::string name = saved_name(step.period, ++saves[step.period]);
    names.push_back(name);
    EXPECT_TRUE(testing::wait_for([&] { return std::filesystem::exists(run.dir.file(name)); }, 10s))
        << "after " << step.keys << ": no " << name << " among " << ::testing::PrintToString(run.dir.names());
  }
  run.pane->keys("q");
  EXPECT_EQ(run.finished(), 0);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    const std::string& name = names[i];
    const std::string reference = run.dir.file("reference-" + std::to_string(step.period) + ".png");
    ASSERT_EQ(testing::run_shell("\"$RETRACE\" --screenshot " + std::to_string(step.period) + " " + reference), 0);
    EXPECT_EQ(testing::read_file(run.dir.file(name)), testing::read_file(reference)) << name;
  }
}

}  // namespace
}  // namespace retrace
