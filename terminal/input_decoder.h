#pragma once
// Terminal input as events: keys (plain bytes, and the escape sequences that
// terminals send for arrows, Home/End, Page Up/Down and F1, with their
// modifiers), SGR mouse reports, and the replies to the queries the front
// end sends at start (device attributes, the kitty graphics query, the cell
// and text area sizes in pixels).
//
// Bytes may arrive split anywhere; an escape sequence is kept until it is
// complete. A lone Escape cannot be told from the start of a sequence by its
// bytes alone: it is reported by flush(), which the caller calls once no more
// bytes have come for a moment.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace retrace {

enum class TermKey : std::uint8_t {
  none, character, enter, tab, backspace, escape, up, down, left, right, home, end, page_up, page_down, f1,
  interrupt,  // Ctrl-C (the terminal is in raw mode, so it arrives as a byte)
};

inline constexpr std::uint8_t mod_shift = 1, mod_alt = 2, mod_ctrl = 4;

// Ctrl+Z, which arrives as a character (this byte) in raw mode.
inline constexpr char32_t suspend_character = 0x1a;

struct TermEvent {
  enum class Kind : std::uint8_t {
    key, mouse, attributes, secondary_attributes, kitty_reply, cell_pixels, text_area_pixels
  } kind = Kind::key;
  TermKey key = TermKey::none;
  char32_t character = 0;      // for TermKey::character: the code point
  std::uint8_t modifiers = 0;  // mod_* bits
  // Mouse: button 0-2 (left, middle, right), 64/65 the wheel away/towards,
  // with `motion` for a move; `pressed` false for a release. Cells from 0.
  int button = 0;
  bool pressed = false, motion = false;
  int col = 0, row = 0;
  // Replies: the device attributes' numbers (primary or secondary); the kitty reply's success;
  // a size's height and width.
  std::vector<int> attributes;
  bool ok = false;
  int height = 0, width = 0;
};

class InputDecoder {
 public:
  // Decodes `bytes` and appends every complete event to `events`.
  void feed(std::string_view bytes, std::vector<TermEvent>& events);
  // Reports what is still held as plain input: a lone Escape (and whatever
  // incomplete sequence followed it, as Alt with those keys would be lost
  // otherwise: here they are dropped).
  void flush(std::vector<TermEvent>& events);
  bool pending() const { return !held_.empty(); }

 private:
  // Decodes one event from the front of held_; returns the bytes it took, or
  // 0 when the front is an incomplete sequence.
  std::size_t decode_one(std::vector<TermEvent>& events);
  std::string held_;
};

}  // namespace retrace
