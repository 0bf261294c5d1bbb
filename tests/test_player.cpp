/*
 * Drives the player as a front end would: keys, mouse events and command lines go in with a time,
 * and a PlayerState or queued PlayerRequests come out. The tests supply the times themselves,
 * counting from t0, so seconds of play need no waiting and give exact periods, 70 to the second.
 * The state tells what to show at a given time; a request is something the front end must do
 * itself, such as saving a picture, and it stays queued until taken. Independent cases get a
 * Player each, while tests of an order carry one Player through the whole sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "player/layout.h"
#include "player/player.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

using Clock = Player::Clock;
using std::chrono::milliseconds;

constexpr std::uint32_t last = show_last_period;

// Sets the key and leaves the character at its default; typed() does the reverse, so a press
// carries one or the other.
KeyInput named(NamedKey key, bool shift = false) {
  KeyInput k;
  k.key = key;
  k.shift = shift;
  return k;
}
KeyInput typed(char32_t c) {
  KeyInput k;
  k.character = c;
  return k;
}
// Takes its key by value, so the caller's own key stays a first press and only the returned copy
// counts as auto-repeat.
KeyInput held(KeyInput k) {
  k.repeat = true;
  return k;
}

// Empties the queue as it reads it: a second call returns only what was asked since the first.
// Tests also call it just to drop the requests made while setting up.
std::vector<PlayerRequest> requests(Player& player) {
  std::vector<PlayerRequest> all;
  for (PlayerRequest r; player.take_request(r);) all.push_back(r);
  return all;
}

// What the keys do to the transport, with no time passing: the period,
// paused or playing, and the speed afterwards.
TEST(Player, KeysMoveTheTransportAsPlayersDo) {
  // One row: where the player starts, the keys pressed in order, and the state expected after the
  // last of them. The speed is a power of two, not a factor: 0 is 1x, 2 is 4x and -4 is 1/16x.
  struct Case {
    const char* name;
    std::uint32_t start;
    bool paused;
    std::vector<KeyInput> keys;
    std::uint32_t period;
    bool paused_after;
    int speed;
  };
  // Five seconds are 5 * 70 = 350 periods, one second 70 and a minute 4200. Moves are held within
  // 0 and last: from 100, Left would give -250 and stops at 0. The rows put section starts at
  // 2436, 2441 and 3041 (2435 + 606), so PageUp from 3200 gives 3041 and a second one 2441. Speeds
  // are held too: three ']' go 1, 2, 2, and six '[' end at -4.
  const Case cases[] = {
      {"three steps back", 3000, true, {typed(','), typed(','), typed(',')}, 2997, true, 0},
      {"a step pauses", 3000, false, {typed('.')}, 3001, true, 0},
      {"no step before the first period", 0, true, {typed(',')}, 0, true, 0},
      {"no step past the last", last, true, {typed('.')}, last, true, 0},
      {"five seconds on and one back", 1000, true, {named(NamedKey::right), named(NamedKey::left, true)}, 1000 + 350 - 70, true, 0},
      {"a jump keeps playing", 1000, false, {named(NamedKey::left)}, 650, false, 0},
      {"a minute on and back", 1000, true, {named(NamedKey::up)}, 1000 + 4200, true, 0},
      {"a minute back", 5000, true, {named(NamedKey::down)}, 800, true, 0},
      {"jumps stop at the ends", 100, true, {named(NamedKey::left), named(NamedKey::end), named(NamedKey::right)}, last, true, 0},
      {"home and end", 2000, false, {named(NamedKey::end), named(NamedKey::home)}, 0, false, 0},
      {"next section from the boot", 5, true, {named(NamedKey::page_down)}, 2436, true, 0},
      {"next section twice", 2436, true, {named(NamedKey::page_down), named(NamedKey::page_down)}, 2435 + 606, true, 0},
      {"previous goes to the section's start first", 3200, true, {named(NamedKey::page_up)}, 2435 + 606, true, 0},
      {"then to the one before", 2435 + 606, true, {named(NamedKey::page_up)}, 2441, true, 0},
      {"after the last section, the end", 5900, true, {named(NamedKey::page_down)}, last, true, 0},
      {"space plays", 10, true, {named(NamedKey::space)}, 10, false, 0},
      {"a typed space is space", 10, true, {typed(' ')}, 10, false, 0},
      {"space at the end plays from the start", last, true, {named(NamedKey::space)}, 0, false, 0},
      {"speeds stop at 4x", 0, true, {typed(']'), typed(']'), typed(']')}, 0, true, 2},
      {"and at 1/16x", 0, true, std::vector<KeyInput>(6, typed('[')), 0, true, -4},
      {"backspace is 1x", 0, true, {typed('['), typed('['), named(NamedKey::backspace)}, 0, true, 0},
      {"unbound keys do nothing", 700, true, {typed('x'), named(NamedKey::f5), typed(U'\u00e9')}, 700, true, 0},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    Player player(last, c.start, c.paused, Look::sharp, t0);
    // Pressing and reading at the same t0 leaves no time for play to add periods, so a row that
    // ends up playing still has an exact answer: 1000 - 350 = 650.
    for (const KeyInput& k : c.keys) player.press(k, t0);
    const PlayerState s = player.state(t0);
    EXPECT_EQ(s.period, c.period) << c.name;
    EXPECT_EQ(s.paused, c.paused_after) << c.name;
    EXPECT_EQ(s.speed, c.speed) << c.name;
  }
}

// Keys are bound by the character typed, whatever keys made it: on a French
// layout '.' is Shift+; and on a German one ']' is AltGr+9. The front end
// reports the character; Shift or AltGr do not stand in the way.
TEST(Player, CharactersAreBoundWhateverTheLayoutMadeThemWith) {
  const Clock::time_point t0{};
  Player player(last, 3000, true, Look::sharp, t0);
  KeyInput dot = typed('.');
  dot.shift = true;  // a front end may report the Shift that made it
  // The result of press() says whether the player took the key, so that a front end can leave the
  // others to the system.
  EXPECT_TRUE(player.press(dot, t0));
  EXPECT_EQ(player.state(t0).period, 3001u);
  EXPECT_TRUE(player.press(typed(']'), t0));
  EXPECT_EQ(player.state(t0).speed, 1);
  // Ctrl or Alt with a character is the system's, not ours.
  KeyInput ctrl_s = typed('s');
  // A plain 's' asks for a screenshot, so the empty queue below shows that Ctrl kept the binding
  // from running.
  ctrl_s.ctrl = true;
  EXPECT_FALSE(player.press(ctrl_s, t0));
  EXPECT_TRUE(requests(player).empty());
}

// Held keys: moves repeat, toggles and saves do not (holding Space used to
// flip between pause and play at the key-repeat rate).
TEST(Player, HeldKeysRepeatMovesOnly) {
  const Clock::time_point t0{};
  {
    Player player(last, 1, true, Look::sharp, t0);
    player.press(named(NamedKey::space), t0);
    // The repeats are an even number, and flips would cancel out in the final paused flag. The
    // period checked below settles it: only play without a break for 3 s gets from 1 to 1 + 3 * 70
    // = 211.
    for (int i = 0; i < 90; ++i) player.press(held(named(NamedKey::space)), t0 + milliseconds(500 + 33 * i));
    EXPECT_FALSE(player.state(t0).paused) << "a 3 s hold of Space plays once";
    EXPECT_EQ(player.update(t0 + milliseconds(3000)), 1u + 210);
  }
  {
    Player player(last, 1, true, Look::sharp, t0);
    player.press(typed('s'), t0);
    player.press(named(NamedKey::tab), t0);
    player.press(typed('i'), t0);
    player.press(typed('?'), t0);
    // Nine is odd on purpose: if repeats toggled, the inspector, info and help opened above would
    // all end up closed. The 'q' comes only as a repeat, never as a first press, and so must not
    // quit.
    for (int i = 0; i < 9; ++i)
      for (KeyInput k : {typed('s'), named(NamedKey::tab), typed('i'), typed('?'), typed('c'), typed('q')})
        player.press(held(k), t0);
    const PlayerState s = player.state(t0);
    EXPECT_TRUE(s.inspector);
    EXPECT_TRUE(s.info);
    EXPECT_TRUE(s.help);
    EXPECT_FALSE(s.quit);
    const std::vector<PlayerRequest> asked = requests(player);
    ASSERT_EQ(asked.size(), 1u) << "one picture saved from one hold";
    EXPECT_EQ(asked[0].kind, PlayerRequest::Kind::screenshot);
  }
  {
    Player player(last, 3000, true, Look::sharp, t0);
    player.press(typed(','), t0);
    for (int i = 0; i < 5; ++i) player.press(held(typed(',')), t0);
    player.press(held(named(NamedKey::right)), t0);
    // One press and five repeats make six steps back, then a held Right adds five seconds: 3000 -
    // 6 + 350 = 3344.
    EXPECT_EQ(player.state(t0).period, 3000u - 6 + 350);
  }
}

// Esc leaves fullscreen first, as video players take it, then closes what
// is open, and quits only from the plain view.
TEST(Player, EscLeavesFullscreenThenClosesTheHelpThenTheInspectorThenQuits) {
  const Clock::time_point t0{};
  Player player(last, 100, true, Look::sharp, t0);
  for (const char* line : {"fullscreen on", "inspector on", "help on"}) player.execute(line, t0);
  // Turning fullscreen on has queued a request of its own; it is dropped here so that each step
  // below counts only what its Esc asked for.
  requests(player);
  struct Step {
    // The state expected after each Esc. One layer goes at a time, so the rows must stay in this
    // order.
    bool fullscreen, help, inspector, quit;
    std::string message;
  };
  // Quitting adds no message, so the last row still finds "inspector off" as the newest.
  const Step steps[] = {{false, true, true, false, "fullscreen off"},
                        {false, false, true, false, "help off"},
                        {false, false, false, false, "inspector off"},
                        {false, false, false, true, "inspector off"}};
  for (const Step& step : steps) {
    player.press(named(NamedKey::escape), t0);
    const PlayerState s = player.state(t0);
    // The player counts fullscreen as left as soon as it has asked for it, without waiting for
    // report_fullscreen(); the next Esc therefore goes on to the help.
    EXPECT_EQ(s.fullscreen, step.fullscreen) << step.message;
    EXPECT_EQ(s.help, step.help) << step.message;
    EXPECT_EQ(s.inspector, step.inspector) << step.message;
    EXPECT_EQ(s.quit, step.quit) << step.message;
    EXPECT_EQ(s.messages.back(), step.message);
    const std::vector<PlayerRequest> asked = requests(player);
    if (step.message == "fullscreen off") {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].kind, PlayerRequest::Kind::fullscreen);
      // The same kind of request serves both directions, and on = false asks the front end to
      // leave fullscreen.
      EXPECT_FALSE(asked[0].on);
    } else if (step.quit) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].kind, PlayerRequest::Kind::quit);
    } else {
      EXPECT_TRUE(asked.empty()) << step.message;
    }
  }
  // Fullscreen left some other way (the window manager's key): Esc then
  // closes the help at once.
  Player other(last, 100, true, Look::sharp, t0);
  other.execute("fullscreen on", t0);
  other.execute("help on", t0);
  // Tells the player what the window has already done, so its own flag does not use up the next
  // Esc.
  other.report_fullscreen(false);
  other.press(named(NamedKey::escape), t0);
  EXPECT_FALSE(other.state(t0).help);
}

// Esc closes what is open first and quits only from the plain view.
TEST(Player, EscClosesTheHelpThenTheInspectorThenQuits) {
  const Clock::time_point t0{};
  Player player(last, 100, true, Look::sharp, t0);
  player.press(named(NamedKey::tab), t0);
  player.press(named(NamedKey::f1), t0);
  PlayerState s = player.state(t0);
  ASSERT_TRUE(s.help && s.inspector);
  player.press(named(NamedKey::escape), t0);
  s = player.state(t0);
  EXPECT_FALSE(s.help);
  EXPECT_TRUE(s.inspector);
  EXPECT_FALSE(s.quit);
  player.press(named(NamedKey::escape), t0);
  s = player.state(t0);
  EXPECT_FALSE(s.inspector);
  EXPECT_FALSE(s.quit);
  // Closing the help or the inspector is the player's own affair and asks nothing of the front
  // end; only the quit below does.
  EXPECT_TRUE(requests(player).empty());
  player.press(named(NamedKey::escape), t0);
  EXPECT_TRUE(player.state(t0).quit);
  const std::vector<PlayerRequest> asked = requests(player);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, PlayerRequest::Kind::quit);
}

// Where the help takes pages, h turns them (H back), round from the last;
// closed, h opens it; it opens again at its first page.
TEST(Player, HAndShiftHTurnTheHelpsPages) {
  const Clock::time_point t0{};
  Player player(last, 100, true, Look::sharp, t0);
  const PlayerView view{320, 240, 1};
  // The number of pages depends on the view, so the player must have the same view that
  // help_page_count() is given, or the wrap checked below would fall on another page.
  player.set_view(view);
  const int pages = help_page_count(view);
  // With three pages or more, page 2 is reached by turning on and not by wrapping round. From
  // there three H go 1, 0 and then round to pages - 1.
  ASSERT_GE(pages, 3) << "the help takes pages at 320x240";
  player.press(typed('h'), t0);
  EXPECT_TRUE(player.state(t0).help) << "h opens the help";
  EXPECT_EQ(player.state(t0).help_page, 0);
  player.press(typed('h'), t0);
  EXPECT_EQ(player.state(t0).help_page, 1);
  player.press(held(typed('h')), t0);
  EXPECT_EQ(player.state(t0).help_page, 2) << "held, it goes on turning";
  player.press(typed('H'), t0);
  player.press(typed('H'), t0);
  player.press(typed('H'), t0);
  EXPECT_EQ(player.state(t0).help_page, pages - 1) << "back from the first: the last";
  player.press(typed('h'), t0);
  EXPECT_EQ(player.state(t0).help_page, 0) << "on from the last: the first";
  // Moves on to page 1 before closing, so that page 0 after opening again can only come from a
  // reset.
  player.press(typed('h'), t0);
  player.press(named(NamedKey::escape), t0);
  player.press(typed('?'), t0);
  EXPECT_EQ(player.state(t0).help_page, 0) << "opened again at its first page";
  // A larger view, in fewer pages, keeps the page shown within them.
  for (int i = 0; i < pages - 1; ++i) player.press(typed('h'), t0);
  player.set_view({2560, 720, 2});
  EXPECT_LT(player.state(t0).help_page, help_page_count({2560, 720, 2}));
  EXPECT_EQ(player.execute("help-page sideways", t0).error, "help-page: 'sideways' is not next or previous");
}

// Both keys work one toggle: what '?' opened F1 closes.
TEST(Player, QuestionMarkAndF1ToggleTheHelp) {
  const Clock::time_point t0{};
  Player player(last, 100, true, Look::sharp, t0);
  player.press(typed('?'), t0);
  EXPECT_TRUE(player.state(t0).help);
  player.press(named(NamedKey::f1), t0);
  EXPECT_FALSE(player.state(t0).help);
  player.press(named(NamedKey::f1), t0);
  EXPECT_TRUE(player.state(t0).help);
}

// Every command that changes something says so on the screen, and every
// error says what is wrong; messages go after a moment.
TEST(Player, MessagesSayWhatEachCommandChanged) {
  struct Case {
    std::vector<const char*> lines;
    std::string message;  // the newest line
  };
  // Each row starts paused at 2870, at 1x and with the sharp look. That is why toggle-pause says
  // "playing", two "faster" reach 4x, and "step -2" gives period 2868, which is 2868 / 70 = 40.97
  // s. Errors come out on the same message line as changes.
  const Case cases[] = {
      {{"pause"}, "paused"},
      {{"play"}, "playing"},
      {{"toggle-pause"}, "playing"},
      {{"speed 2"}, "speed 2x"},
      {{"faster", "faster"}, "speed 4x"},
      {{"slower"}, "speed 1/2x"},
      {{"look crt"}, "look crt"},
      {{"look next"}, "look pixels"},
      {{"info on"}, "info on"},
      {{"inspector toggle"}, "inspector on"},
      {{"help on", "help off"}, "help off"},
      {{"fullscreen toggle"}, "fullscreen on"},
      {{"step -2"}, "period 2868  0:40.97"},
      {{"jump 5"}, "unknown command 'jump'"},
      {{"speed 9"}, "speed: 9 is out of range 1/16 to 4"},
      {{"goto"}, "goto: wants N|m:ss.ss|end"},
  };
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    Player player(last, 2870, true, Look::sharp, t0);
    for (const char* line : c.lines) player.execute(line, t0);
    const PlayerState s = player.state(t0 + milliseconds(100));
    ASSERT_FALSE(s.messages.empty()) << c.lines.back();
    EXPECT_EQ(s.messages.back(), c.message) << c.lines.back();
    // The whole list must be empty, not just the newest line: the lines were all run at t0, so
    // their messages are gone by 3.1 s.
    EXPECT_TRUE(player.state(t0 + milliseconds(3100)).messages.empty()) << c.lines.back() << " should go";
  }
  // The front end's outcome of a save comes back as the message.
  Player player(last, 2997, true, Look::sharp, t0);
  player.execute("screenshot", t0);
  // The player only asks for the picture; whether it was written is known to the front end, which
  // reports it back here.
  player.report_saved("retrace-2997.png", t0);
  EXPECT_EQ(player.state(t0).messages.back(), "saved retrace-2997.png");
  player.report_not_saved("No space left on device", t0);
  EXPECT_EQ(player.state(t0).messages.back(), "not saved: No space left on device");
}

// A seek says where it went on the timeline bar, which it shows for a
// moment (time, period and section); no message repeats that, and one shown
// before stays.
TEST(Player, SeeksShowTheBarAndNoMessageThatRepeatsIt) {
  struct Case {
    const char* line;
    std::string bar;
  };
  // Rows start from 2870. The label gives time, period and section: "skip -1" goes back 70 periods
  // to 2800, and 2800 / 70 is 0:40.00.
  const Case cases[] = {{"goto 2997", "0:42.81  2997  sine warp"},
                        {"skip -1", "0:40.00  2800  sine warp"},
                        {"section next", "0:43.44  3041  turned solid"},
                        {"section previous", "0:34.87  2441  sine warp"}};
  const Clock::time_point t0{};
  for (const Case& c : cases) {
    Player player(last, 2870, true, Look::sharp, t0);
    // Leaves one message on the screen before the seek. Comparing the full list afterwards shows
    // both that it stayed and that the seek added none.
    player.execute("speed 2", t0);
    player.execute(c.line, t0);
    const PlayerState s = player.state(t0 + milliseconds(100));
    EXPECT_TRUE(s.bar) << c.line;
    EXPECT_EQ(s.messages, std::vector<std::string>{"speed 2x"}) << c.line;
    const OverlayLayout l = layout_overlays({1280, 960, text_unit(1280, 960)}, overlay_content(s, 0, {}));
    EXPECT_EQ(l.bar_label, c.bar) << c.line;
  }
}

// Keyboard seeks show the bar for a moment; paused shows a lasting mark.
TEST(Player, SeeksShowTheBarForAMomentAndPausedHasALastingMark) {
  const Clock::time_point t0{};
  Player player(last, 100, false, Look::sharp, t0);
  EXPECT_FALSE(player.state(t0).bar);
  EXPECT_FALSE(player.state(t0).paused_mark);
  player.press(named(NamedKey::right), t0);
  EXPECT_TRUE(player.state(t0 + milliseconds(500)).bar);
  EXPECT_FALSE(player.state(t0 + milliseconds(2500)).bar);
  player.press(named(NamedKey::space), t0);
  EXPECT_TRUE(player.state(t0 + std::chrono::hours(1)).paused_mark);
  // A front end may sleep until next_change(), so a later answer would leave the bar on the screen
  // past its time.
  EXPECT_LE(player.next_change(t0), t0 + Osd::bar_time) << "the front end is woken when the bar goes";
}

// A screenshot is of the period the commands before it went to.
TEST(Player, AScreenshotAsksForThePeriodTheCommandsWentTo) {
  const Clock::time_point t0{};
  Player player(last, 0, false, Look::sharp, t0);
  player.execute("goto 2000", t0);
  // Each request keeps the period of the moment it was made, though both are read only at the end:
  // 2000 + 70 = 2070 here. Paused from then on, the next four seconds add nothing, and the step
  // gives 2070 - 3 = 2067.
  player.execute("screenshot a.png", t0 + milliseconds(1000));  // played on 70 periods
  player.execute("pause", t0 + milliseconds(1000));
  player.execute("step -3", t0 + milliseconds(5000));
  player.execute("screenshot", t0 + milliseconds(5000));
  const std::vector<PlayerRequest> asked = requests(player);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].period, 2070u);
  EXPECT_EQ(asked[0].file, "a.png");
  EXPECT_EQ(asked[1].period, 2067u);
  // No name was given, so the file is left empty in the request.
  EXPECT_EQ(asked[1].file, "");
}

TEST(Player, TheMouseSeeksOnTheBarClicksOnThePictureAndLeavesCtrlWheelAlone) {
  const Clock::time_point t0{};
  Player player(last, 3000, true, Look::sharp, t0);
  const PlayerView view{1280, 960, text_unit(1280, 960)};
  player.set_view(view);
  // The track comes from the same layout functions and view as the player was given, so its edges
  // stand for exact periods: the right edge is last, the left edge 0.
  const Box track = timeline_track(timeline_bar_box(view, false), view.unit);
  player.mouse_down(track.x + track.w, track.y, t0);
  EXPECT_EQ(player.state(t0).period, last);
  // A move counts as a drag only between mouse_down() and mouse_up(), so it must come before the
  // release.
  player.mouse_move(track.x, track.y, t0);
  EXPECT_EQ(player.state(t0).period, 0u) << "dragging seeks";
  player.mouse_up(track.x, track.y, t0);
  // A press that begins on the bar seeks and does not toggle play, unlike the one on the picture
  // below.
  EXPECT_TRUE(player.state(t0).paused);
  player.mouse_down(640, 300, t0);
  EXPECT_FALSE(player.state(t0).paused) << "a click on the picture plays";
  player.execute("pause", t0);
  // False leaves the event to the browser, which must still get its zoom; a plain wheel is taken
  // and steps one period a notch.
  EXPECT_FALSE(player.wheel(3, true, t0));
  EXPECT_EQ(player.state(t0).period, 0u) << "Ctrl+wheel zooms the browser";
  EXPECT_TRUE(player.wheel(3, false, t0));
  EXPECT_EQ(player.state(t0).period, 3u);
  player.execute("inspector on", t0);
  player.mouse_down(640, 300, t0);
  EXPECT_TRUE(player.state(t0).paused) << "a click on an inspected page does not play";
}

// The help is made from the bindings: every bound key is in it.
TEST(Player, TheHelpListsEveryBinding) {
  std::string all;
  // Keys and descriptions go into one text, so the same search finds a key such as PageUp and a
  // wording such as "1 minute forward".
  for (const HelpLine& line : help_lines()) all += line.keys + " | " + line.does + "\n";
  for (const char* part : {"Space", ".", ",", "Shift+Right", "Up", "PageUp", "]", "Backspace", "s", "Tab", "? / F1",
                           "Esc", "q", "click", "wheel away", "1 minute forward"})
    EXPECT_NE(all.find(part), std::string::npos) << part << " in\n" << all;
  for (const Binding& b : default_bindings) {
    if (b.command.empty()) continue;
    // Parses each bound line without running it, so a misspelt command in the table shows up here
    // and not when someone presses the key.
    EXPECT_TRUE(parse_command(b.command).ok) << b.input << " is bound to a bad line: " << b.command;
  }
}

TEST(Player, WhatTheFrontEndDoesNotOfferIsRefusedAndLeftOutOfTheHelp) {
  const Clock::time_point t0{};
  Player player(last, 100, true, Look::sharp, t0);
  // Takes away fullscreen and the choice of look; the text ends the refusal message, as in "look:
  // not offered in the terminal".
  player.set_limits({false, false, "in the terminal"});
  player.press(typed('?'), t0);
  const PlayerState state = player.state(t0);
  std::vector<std::string> keys;
  // This help is built from the player's state and so leaves out what the limits refuse, whereas
  // help_lines() below lists the bindings in full.
  for (const HelpLine& line : overlay_content(state, 0, {}).help) keys.push_back(line.keys);
  for (const char* offered : {"Space", "s", "Tab", "q"})
    EXPECT_NE(std::find(keys.begin(), keys.end(), offered), keys.end()) << offered;
  // 'c' must come last, because the newest message checked below is the refusal of the look.
  for (const char* refused : {"f", "c"}) {
    EXPECT_EQ(std::find(keys.begin(), keys.end(), refused), keys.end()) << refused << " is not offered";
    player.press(typed(static_cast<char32_t>(refused[0])), t0);
  }
  EXPECT_FALSE(player.state(t0).fullscreen);
  EXPECT_EQ(player.state(t0).look, Look::sharp);
  const std::vector<std::string> messages = player.state(t0).messages;
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "look: not offered in the terminal");
  PlayerRequest request;
  EXPECT_FALSE(player.take_request(request)) << "nothing asked of the front end";
  // Everywhere else the help has them.
  std::string all;
  // The bars around each label make the search match a whole label: "|f|" is not found in a word
  // that merely contains an f.
  for (const HelpLine& line : help_lines()) all += "|" + line.keys + "|";
  EXPECT_NE(all.find("|f|"), std::string::npos);
  EXPECT_NE(all.find("|c|"), std::string::npos);
}

}  // namespace
}  // namespace retrace
