#pragma once
// What a window backend reports of its input: keys that type no character by
// name, characters as typed (after the keyboard layout, Shift and AltGr), the
// mouse and the window's own events. Backend-free, so that the players that
// read them are too.

#include <cstdint>

namespace retrace {

enum class Key : std::uint8_t {
  other,  // a key that types a character (it comes as a text event) or has no name here
  space, enter, tab, backspace, escape,
  left, right, up, down, home, end, page_up, page_down,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

struct WindowEvent {
  enum class Kind : std::uint8_t { key, text, mouse_move, mouse_down, mouse_up, wheel, mouse_left };
  Kind kind = Kind::key;
  Key key = Key::other;         // key
  char32_t character = 0;       // text: one character typed
  bool shift = false, ctrl = false, alt = false, meta = false;
  bool repeat = false;  // key, text: the key is held down, repeating
  int x = 0, y = 0;     // the mouse, in the window's drawable pixels
  int wheel = 0;        // wheel steps: positive away from the user
};

}  // namespace retrace
