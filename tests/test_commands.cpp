/*
 * Checks the path from a line of text to a moving player. parse_command turns one line into a
 * command or an error text, and the first two tests call it directly with good and bad lines. The
 * last test gives a Script several lines at once and lets it drive a Player. Time there is a
 * variable the test advances itself, so nothing sleeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "player/commands.h"
#include "player/script.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

TEST(Commands, LinesParseIntoTheirCommands) {
  // A field that a command does not use is expected to hold its default, so a value leaking from
  // one field to another fails too. The exponent is a power of two: 1/16 is -4 and 4 is 2.
  struct Case {
    const char* line;
    CommandKind kind;
    std::int64_t count;
    int exponent;
    Switch what;
    std::string text;
  };
  // Skips are given in seconds but counted in periods, 70 to the second: 1.5 gives 105 and -60
  // gives -4200. The count -1 stands for the end in goto, which is why a typed -1 is refused
  // below.
  const Case cases[] = {
      {"goto 2997", CommandKind::goto_period, 2997, 0, Switch::toggle, ""},
      {"  goto   end ", CommandKind::goto_period, -1, 0, Switch::toggle, ""},
      {"step -3", CommandKind::step, -3, 0, Switch::toggle, ""},
      {"skip 1.5", CommandKind::skip, 105, 0, Switch::toggle, ""},
      {"skip -60", CommandKind::skip, -4200, 0, Switch::toggle, ""},
      {"section previous", CommandKind::section, 0, 0, Switch::off, ""},
      {"speed 1/16", CommandKind::speed, 0, -4, Switch::toggle, ""},
      {"speed 0.25", CommandKind::speed, 0, -2, Switch::toggle, ""},
      {"speed 4", CommandKind::speed, 0, 2, Switch::toggle, ""},
      {"look crt", CommandKind::look, 0, 0, Switch::toggle, "crt"},
      {"info off", CommandKind::info, 0, 0, Switch::off, ""},
      {"fullscreen on", CommandKind::fullscreen, 0, 0, Switch::on, ""},
      {"screenshot", CommandKind::screenshot, 0, 0, Switch::toggle, ""},
      {"screenshot out/a.png", CommandKind::screenshot, 0, 0, Switch::toggle, "out/a.png"},
      {"toggle-pause\r", CommandKind::toggle_pause, 0, 0, Switch::toggle, ""},
  };
  for (const Case& c : cases) {
    const ParsedCommand p = parse_command(c.line);
    ASSERT_TRUE(p.ok) << c.line << ": " << p.error;
    EXPECT_EQ(p.command.kind, c.kind) << c.line;
    EXPECT_EQ(p.command.count, c.count) << c.line;
    EXPECT_EQ(p.command.exponent, c.exponent) << c.line;
    EXPECT_EQ(p.command.what, c.what) << c.line;
    EXPECT_EQ(p.command.text, c.text) << c.line;
  }
  EXPECT_DOUBLE_EQ(parse_command("wait 0.5").command.seconds, 0.5);
  EXPECT_TRUE(parse_command("").empty);
  EXPECT_TRUE(parse_command("   # a comment").empty);
}

TEST(Commands, BadLinesSayPreciselyWhatIsWrong) {
  // The speed range is tested before the list of steps: 9 and 1/32 are out of range, while 3 lies
  // inside it but is no power of two.
  const std::pair<const char*, const char*> cases[] = {
      {"jump 5", "unknown command 'jump'"},
      {"speed 9", "speed: 9 is out of range 1/16 to 4"},
      {"speed 1/32", "speed: 1/32 is out of range 1/16 to 4"},
      {"speed 3", "speed: 3 is not one of 1/16, 1/8, 1/4, 1/2, 1, 2, 4"},
      {"speed fast", "speed: 'fast' is not a number"},
      {"goto -1", "goto: '-1' is not a period number (or end)"},
      {"goto", "goto: wants N|end"},
      {"step 1.5", "step: '1.5' is not a whole number of periods"},
      {"skip 1e3", "skip: '1e3' is not a number of seconds (negative: back)"},
      {"wait -1", "wait: '-1' is not a number of seconds"},
      {"section last", "section: 'last' is not next or previous"},
      {"look blur", "look: 'blur' is not one of sharp, pixels, crt, next"},
      {"info maybe", "info: 'maybe' is not on, off or toggle"},
      {"play now", "play: takes no argument"},
      {"screenshot a.png b.png", "screenshot: wants [FILE]"},
  };
  for (const auto& [line, error] : cases) {
    const ParsedCommand p = parse_command(line);
    EXPECT_FALSE(p.ok) << line;
    EXPECT_EQ(p.error, error) << line;
  }
}

// A bad line is reported with its number and the rest still runs; wait
// makes the next line due later.
TEST(Commands, AScriptRunsOnPastABadLine) {
  const Script::Clock::time_point t0{};
  Player player(show_last_period, 0, true, Look::sharp, t0);
  Script script("tour.commands", "goto 100\n\njump 5\nstep 2\nwait 1.5\nspeed 9\n# done\n");
  Script::Clock::time_point now = t0;
  int lines = 0;
  // Blank, comment and bad lines count as run too, hence seven; the final newline adds no eighth.
  while (script.run_line(player, now)) {
    ++lines;
    // The wait is read after every line, so it must be zero again after the lines that follow
    // "wait 1.5", or the total would exceed 1500 ms.
    now += script.wait();
  }
  EXPECT_EQ(lines, 7);
  // 100 + 2: the 1.5 seconds add no periods, as the player stands still.
  EXPECT_EQ(player.state(now).period, 102u);
  EXPECT_EQ(now - t0, std::chrono::milliseconds(1500));
  const std::vector<std::string> expected = {"tour.commands:3: unknown command 'jump'",
                                             "tour.commands:6: speed: 9 is out of range 1/16 to 4"};
  EXPECT_EQ(script.errors(), expected);
}

}  // namespace
}  // namespace retrace
