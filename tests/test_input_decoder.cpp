// Terminal input as events: keys as terminals send them, SGR mouse reports,
// the replies to the start-up queries, bytes split anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/input_decoder.h"

namespace retrace {
namespace {

// Feeds literal byte strings to the input decoder and checks the events that come out, then checks
// what is decided from the terminal's replies. The table tests go through this helper, whose fresh
// decoder per call keeps a partial sequence in one case from leaking into the next. It flushes by
// default because the decoder may hold back bytes that could still begin a longer sequence; the
// split and lone-escape tests drive a decoder by hand to exercise that. The reply tables pass
// their events through take_reply into one TermReplies, which choose_drawing and may_ask_kitty
// then read.
std::vector<TermEvent> decode(const std::string& bytes, bool flush = true) {
  InputDecoder decoder;
  std::vector<TermEvent> events;
  decoder.feed(bytes, events);
  if (flush) decoder.flush(events);
  return events;
}

// One row is one key press and must decode to exactly one event. The character is compared only
// when key is TermKey::character, so named keys carry 0 there.
struct KeyCase {
  const char* name;
  std::string bytes;
  TermKey key;
  std::uint8_t modifiers;
  char32_t character;
};

// In the xterm form the second parameter is one more than a bit mask, shift being 1 and ctrl 4:
// "1;2C" is shift right, "1;5D" is ctrl left. Every row has to be a complete sequence, since the
// split test joins them all and an unfinished one would swallow the start of its neighbour.
const KeyCase key_cases[] = {
    {"q", "q", TermKey::character, 0, U'q'},
    {"space", " ", TermKey::character, 0, U' '},
    {"two-byte UTF-8", "\xC3\xA9", TermKey::character, 0, U'\u00E9'},
    {"enter", "\r", TermKey::enter, 0, 0},
    {"tab", "\t", TermKey::tab, 0, 0},
    {"shift tab", "\x1b[Z", TermKey::tab, mod_shift, 0},
    {"backspace (DEL)", "\x7f", TermKey::backspace, 0, 0},
    {"backspace (BS)", "\x08", TermKey::backspace, 0, 0},
    {"ctrl-c", "\x03", TermKey::interrupt, mod_ctrl, 0},
    {"up", "\x1b[A", TermKey::up, 0, 0},
    {"down", "\x1b[B", TermKey::down, 0, 0},
    {"right", "\x1b[C", TermKey::right, 0, 0},
    {"left", "\x1b[D", TermKey::left, 0, 0},
    {"right, application mode", "\x1bOC", TermKey::right, 0, 0},
    {"shift right", "\x1b[1;2C", TermKey::right, mod_shift, 0},
    {"shift left", "\x1b[1;2D", TermKey::left, mod_shift, 0},
    {"ctrl left", "\x1b[1;5D", TermKey::left, mod_ctrl, 0},
    {"home (xterm)", "\x1b[H", TermKey::home, 0, 0},
    {"home (vt)", "\x1b[1~", TermKey::home, 0, 0},
    {"home (rxvt)", "\x1b[7~", TermKey::home, 0, 0},
    {"home, application mode", "\x1bOH", TermKey::home, 0, 0},
    {"end (xterm)", "\x1b[F", TermKey::end, 0, 0},
    {"end (vt)", "\x1b[4~", TermKey::end, 0, 0},
    {"end (rxvt)", "\x1b[8~", TermKey::end, 0, 0},
    {"page up", "\x1b[5~", TermKey::page_up, 0, 0},
    {"page down", "\x1b[6~", TermKey::page_down, 0, 0},
    {"f1 (ss3)", "\x1bOP", TermKey::f1, 0, 0},
    {"f1 (vt)", "\x1b[11~", TermKey::f1, 0, 0},
    {"alt-x", "\x1bx", TermKey::character, mod_alt, U'x'},
};

TEST(InputDecoder, DecodesKeysAsTerminalsSendThem) {
  for (const KeyCase& c : key_cases) {
    const std::vector<TermEvent> events = decode(c.bytes);
    // Fatal, as the checks below index events[0].
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, TermEvent::Kind::key) << c.name;
    EXPECT_EQ(events[0].key, c.key) << c.name;
    EXPECT_EQ(events[0].modifiers, c.modifiers) << c.name;
    if (c.key == TermKey::character) {
      EXPECT_EQ(events[0].character, c.character) << c.name;
    }
  }
}

TEST(InputDecoder, GivesTheSameEventsWhateverTheBytesAreSplitInto) {
  std::string all;
  for (const KeyCase& c : key_cases) all += c.bytes;
  all += "\x1b[<0;12;5M\x1b[?62;4;22c\x1b_Gi=31;OK\x1b\\";
  const std::vector<TermEvent> whole = decode(all);
  InputDecoder decoder;
  std::vector<TermEvent> split;
  for (char byte : all) decoder.feed(std::string(1, byte), split);
  decoder.flush(split);
  // Fatal, because the loop indexes both vectors by the length of the first.
  ASSERT_EQ(split.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(split[i].kind, whole[i].kind) << i;
    EXPECT_EQ(split[i].key, whole[i].key) << i;
    EXPECT_EQ(split[i].modifiers, whole[i].modifiers) << i;
  }
  // Two runs could agree and both be wrong; the count ties them to the input, one event per key
  // row plus the three sequences added above.
  EXPECT_EQ(whole.size(), std::size(key_cases) + 3);
}

// ESC is a key of its own and also the first byte of every longer sequence here, so the decoder
// can't settle it from the byte alone. It reports the wait through pending(), and flush() is how
// the caller says that nothing more is coming.
TEST(InputDecoder, ALoneEscapeWaitsForTheFlush) {
  InputDecoder decoder;
  std::vector<TermEvent> events;
  decoder.feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.flush(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, TermKey::escape);
  // Two in a row: the first is a key at once.
  events.clear();
  // The same decoder is used again, so the count of two also relies on the earlier flush having
  // left no escape behind.
  decoder.feed("\x1b\x1b", events);
  decoder.flush(events);
  ASSERT_EQ(events.size(), 2u);
}

TEST(InputDecoder, DecodesSgrMouseReports) {
  struct MouseCase {
    std::string bytes;
    int button;
    bool pressed, motion;
    int col, row;
    std::uint8_t modifiers;
  };
  // The first number packs the button with flags: 4 shift, 8 alt, 16 ctrl, 32 motion, and 64 for
  // the wheel, which stays in the button. So 124 = 64 + 32 + 16 + 8 + 4 is button 64 in motion
  // with all three modifiers. Columns and rows are sent from 1 and stored from 0, 80;24 becoming
  // 79, 23. A final M is a press, a final m a release.
  const MouseCase cases[] = {
      {"\x1b[<0;1;1M", 0, true, false, 0, 0, 0},
      {"\x1b[<0;80;24m", 0, false, false, 79, 23, 0},
      {"\x1b[<2;5;6M", 2, true, false, 4, 5, 0},
      {"\x1b[<32;100;50M", 0, true, true, 99, 49, 0},
      {"\x1b[<64;3;3M", 64, true, false, 2, 2, 0},
      {"\x1b[<65;3;3M", 65, true, false, 2, 2, 0},
      {"\x1b[<4;7;8M", 0, true, false, 6, 7, mod_shift},
      {"\x1b[<124;301;302M", 64, true, true, 300, 301, mod_alt | mod_ctrl | mod_shift},
  };
  for (const MouseCase& c : cases) {
    const std::vector<TermEvent> events = decode(c.bytes);
    // substr(1) drops the leading ESC, so a failure message doesn't send a live control sequence
    // to the terminal running the tests.
    ASSERT_EQ(events.size(), 1u) << c.bytes.substr(1);
    const TermEvent& e = events[0];
    EXPECT_EQ(e.kind, TermEvent::Kind::mouse) << c.bytes.substr(1);
    EXPECT_EQ(e.button, c.button) << c.bytes.substr(1);
    EXPECT_EQ(e.pressed, c.pressed) << c.bytes.substr(1);
    EXPECT_EQ(e.motion, c.motion) << c.bytes.substr(1);
    EXPECT_EQ(e.col, c.col) << c.bytes.substr(1);
    EXPECT_EQ(e.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(e.modifiers, c.modifiers) << c.bytes.substr(1);
  }
}

// A cell size of 0 by 0 means that no cell report came.
struct ReplyCase {
  const char* name;
  std::string bytes;
  TermDrawing chosen;
  int cell_w, cell_h;
};

TEST(TerminalReplies, ChooseTheDrawing) {
  // In the attributes reply the first number is the class and the later ones are features, of
  // which 4 is sixel; hence "?62;4c" offers it and "?4c" does not. The cell report gives height
  // before width: "6;20;10t" is 10 wide and 20 high.
  const ReplyCase cases[] = {
      {"no answer at all", "", TermDrawing::blocks, 0, 0},
      {"a VT220 without sixel (tmux)", "\x1b[?62;22c", TermDrawing::blocks, 0, 0},
      {"a VT340 with sixel (xterm -ti vt340)", "\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c", TermDrawing::sixel, 0, 0},
      {"sixel, with its cell size", "\x1b[6;20;10t\x1b[?64;4c", TermDrawing::sixel, 10, 20},
      {"kitty answers its query", "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", TermDrawing::kitty, 9, 18},
      {"kitty and sixel both: kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", TermDrawing::kitty, 0, 0},
      {"a kitty query refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;22c", TermDrawing::blocks, 0, 0},
      {"the class alone is 4 (no features)", "\x1b[?4c", TermDrawing::blocks, 0, 0},
  };
  for (const ReplyCase& c : cases) {
    TermReplies replies;
    // A refused kitty query must be taken as a reply as well, though it doesn't turn kitty on.
    for (const TermEvent& e : decode(c.bytes)) EXPECT_TRUE(take_reply(e, replies)) << c.name;
    EXPECT_EQ(choose_drawing(TermDrawing::automatic, replies), c.chosen) << c.name;
    EXPECT_EQ(replies.cell_w, c.cell_w) << c.name;
    EXPECT_EQ(replies.cell_h, c.cell_h) << c.name;
    // Asked for, a drawing is used whatever the terminal said.
    EXPECT_EQ(choose_drawing(TermDrawing::sixel, replies), TermDrawing::sixel) << c.name;
  }
}

TEST(TerminalReplies, TheKittyQueryGoesOnlyWhereTheFirstRoundsRepliesAllowIt) {
  // The replies as these terminals give them to the first round; only a
  // terminal of the VT100 or VT220 class (0 or 1) is asked the kitty query.
  const struct {
    const char* name;
    std::string bytes;
    // The first number of the secondary attributes, or -1 if none arrived. The primary class plays
    // no part: the WezTerm row has class 65 there but type 1, and is asked.
    int type;
    bool ask;
  } cases[] = {
      {"tmux 3.3a", "\x1b[>84;0;0c\x1b[?1;2c", 84, false},
      {"GNU screen", "\x1b[>83;40900;0c\x1b[?1;2c", 83, false},
      {"xterm", "\x1b[6;20;10t\x1b[4;600;800t\x1b[>41;379;0c\x1b[?63;1;2;4;6;9;15;22c", 41, false},
      {"VTE", "\x1b[>65;6800;1c\x1b[?65;1;9c", 65, false},
      {"kitty", "\x1b[6;18;9t\x1b[>1;4000;35c\x1b[?62;c", 1, true},
      {"WezTerm", "\x1b[>1;277;0c\x1b[?65;4;6;18;22c", 1, true},
      {"a VT100 class", "\x1b[>0;95;0c\x1b[?62;4c", 0, true},
      {"the Linux console: no secondary attributes", "\x1b[?6c", -1, false},
      {"no answer at all", "", -1, false},
  };
  for (const auto& c : cases) {
    TermReplies replies;
    for (const TermEvent& e : decode(c.bytes)) EXPECT_TRUE(take_reply(e, replies)) << c.name;
    EXPECT_EQ(replies.terminal_type, c.type) << c.name;
    EXPECT_EQ(may_ask_kitty(replies), c.ask) << c.name;
  }
  // Primary and secondary attributes are told apart.
  const std::vector<TermEvent> events = decode("\x1b[>84;0;0c\x1b[?1;2c");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, TermEvent::Kind::secondary_attributes);
  // The ">" or "?" after the bracket decides the kind and is not among the numbers.
  EXPECT_EQ(events[0].attributes, (std::vector<int>{84, 0, 0}));
  EXPECT_EQ(events[1].kind, TermEvent::Kind::attributes);
  EXPECT_EQ(events[1].attributes, (std::vector<int>{1, 2}));
}

TEST(TerminalReplies, KeysAreNotReplies) {
  TermReplies replies;
  // The arrow opens with ESC [ just as the replies do, yet must be left for the key handling.
  for (const TermEvent& e : decode("q\x1b[A")) EXPECT_FALSE(take_reply(e, replies));
}

TEST(TerminalReplies, TheCellSizeComesFromTheBestSourceThere) {
  TermReplies r;
  // With no report and no window size in pixels, the answer is 0 rather than a guess.
  EXPECT_EQ(cell_size(r, 80, 24, 0, 0).w, 0);
  // Pixels divided by cells: 640 / 80 = 8 and 480 / 24 = 20.
  EXPECT_EQ(cell_size(r, 80, 24, 640, 480).w, 8);  // the kernel's window size
  EXPECT_EQ(cell_size(r, 80, 24, 640, 480).h, 20);
  r.area_w = 800, r.area_h = 480;  // the text area report wins over it
  // 800 / 80 = 10, where the window size would have given 8. Earlier sources stay set from here
  // on, so each check is about precedence.
  EXPECT_EQ(cell_size(r, 80, 24, 640, 480).w, 10);
  r.cell_w = 7, r.cell_h = 15;  // and the cell report over both
  EXPECT_EQ(cell_size(r, 80, 24, 640, 480).w, 7);
  EXPECT_EQ(cell_size(r, 80, 24, 640, 480).h, 15);
}

}  // namespace
}  // namespace retrace
