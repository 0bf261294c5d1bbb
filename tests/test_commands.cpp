/*
 * Checks that one line of text becomes a command with the right fields, an empty result or an
 * exact error message. Two tables drive parse_command, one of lines it takes and one of lines it
 * refuses, and every row is a separate call that depends on no other. The accepted rows also fix
 * how times become periods, at 70 to the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "player/commands.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

TEST(Commands, LinesParseIntoTheirCommands) {
  // All five fields are compared on every row, so a command must also leave those it does not use
  // at their defaults: 0, 0, toggle and empty text.
  struct Case {
    const char* line;
    CommandKind kind;
    std::int64_t count;
    int exponent;
    Switch what;
    std::string text;
  };
  // `skip 1.5` is 1.5 x 70 = 105 periods and `goto 1:00.00` is 60 x 70 = 4200. A part of a period
  // counts up: 34.79 x 70 = 2435.3 gives 2436. A count of -1 stands for `end`, which cannot clash
  // with a typed number because `goto -1` is refused. Speeds are kept as powers of two, so 1/16 is
  // -4 and 4 is 2. `section previous` is carried as off.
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
      {"screenshot A.PNG replace", CommandKind::screenshot, 0, 0, Switch::toggle, "A.PNG"},
      {"goto 1:00.00", CommandKind::goto_period, 4200, 0, Switch::toggle, ""},
      {"goto 0:34.79", CommandKind::goto_period, 2436, 0, Switch::toggle, ""},
      {"goto 0:00.5", CommandKind::goto_period, 35, 0, Switch::toggle, ""},
      {"step -1000000", CommandKind::step, -1000000, 0, Switch::toggle, ""},
      {"status", CommandKind::status, 0, 0, Switch::toggle, ""},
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
  // The seconds and the replace flag have no column in the table, so they are checked on their
  // own.
  EXPECT_DOUBLE_EQ(parse_command("wait 0.5").command.seconds, 0.5);
  EXPECT_TRUE(parse_command("screenshot a.png replace").command.replace);
  EXPECT_FALSE(parse_command("screenshot a.png").command.replace);
  EXPECT_TRUE(parse_command("").empty);
  EXPECT_TRUE(parse_command("   # a comment").empty);
}

TEST(Commands, BadLinesSayPreciselyWhatIsWrong) {
  // Form is judged before range. -99999999999 does not fit 32 bits but is still read as a number
  // and called out of range, while twenty nines exceed 64 bits and are called no whole number. For
  // speed, 9 is beyond the limits and 3 lies within them but is no power of two. The literal
  // before "crt" is split because a hex escape would otherwise swallow the c as another digit.
  const std::pair<const char*, const char*> cases[] = {
      {"jump 5", "unknown command 'jump'"},
      {"speed 9", "speed: 9 is out of range 1/16 to 4"},
      {"speed 1/32", "speed: 1/32 is out of range 1/16 to 4"},
      {"speed 3", "speed: 3 is not one of 1/16, 1/8, 1/4, 1/2, 1, 2, 4"},
      {"speed fast", "speed: 'fast' is not a number"},
      {"goto -1", "goto: '-1' is not a period number, a time m:ss.ss or end"},
      {"goto 1:60", "goto: '1:60' is not a period number, a time m:ss.ss or end"},
      {"goto 1:5", "goto: '1:5' is not a period number, a time m:ss.ss or end"},
      {"goto", "goto: wants N|m:ss.ss|end"},
      {"step 1.5", "step: '1.5' is not a whole number of periods"},
      {"step 1000001", "step: 1000001 is out of range -1000000 to 1000000"},
      {"step -99999999999", "step: -99999999999 is out of range -1000000 to 1000000"},
      {"step 99999999999999999999", "step: '99999999999999999999' is not a whole number of periods"},
      {"skip 1e3", "skip: '1e3' is not a number of seconds (negative: back)"},
      {"skip 100001", "skip: 100001 is out of range -100000 to 100000 seconds"},
      {"wait -1", "wait: '-1' is not a number of seconds"},
      {"wait 86401", "wait: 86401 is out of range 0 to 86400 seconds"},
      {"section last", "section: 'last' is not next or previous"},
      {"look blur", "look: 'blur' is not one of sharp, pixels, crt, next"},
      {"info maybe", "info: 'maybe' is not on, off or toggle"},
      {"play now", "play: takes no argument"},
      {"screenshot a.png b.png", "screenshot: 'b.png' is not replace"},
      {"screenshot a.png replace now", "screenshot: wants [FILE.png [replace]]"},
      {"screenshot a.jpg", "screenshot: 'a.jpg' is not the name of a PNG file (NAME.png)"},
      {"screenshot .png", "screenshot: '.png' is not the name of a PNG file (NAME.png)"},
      {"screenshot shot", "screenshot: 'shot' is not the name of a PNG file (NAME.png)"},
      // What a bad line quotes reads as it is on a terminal and on screen.
      {"jump\x1b[2J", "unknown command 'jump\\x1b[2J'"},
      {"g\xc3\xa9t\xff", "unknown command 'g\xc3\xa9t\\xff'"},
      {"look \xe2\x80\xae" "crt", "look: '\\xe2\\x80\\xaecrt' is not one of sharp, pixels, crt, next"},
      {"look cr\xe2\x82", "look: 'cr\\xe2\\x82' is not one of sharp, pixels, crt, next"},
      {"go\xc2\x85to", "unknown command 'go\\xc2\\x85to'"},
      {"\xef\xbb\xbfgoto 1", "unknown command '\\xef\\xbb\\xbfgoto'"},
  };
  for (const auto& [line, error] : cases) {
    const ParsedCommand p = parse_command(line);
    EXPECT_FALSE(p.ok) << line;
    // The whole message is compared, so rewording an error in the parser means changing its row
    // here too.
    EXPECT_EQ(p.error, error) << line;
  }
}

}  // namespace
}  // namespace retrace
