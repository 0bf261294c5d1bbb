#pragma once
// What a window backend reports of its input, in terms of our own: the keys
// the players act on, the mouse and the window's own events. Backend-free, so
// that the players that read them are too.

#include <cstdint>

namespace retrace {

enum class Key : std::uint8_t {
  other,  // any key without a meaning of its own here
  space, period, comma, right, left, home, end, page_down, page_up,
  right_bracket, left_bracket, backspace, tab, escape,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
};

struct WindowEvent {
  enum class Kind : std::uint8_t { key, mouse_move, mouse_down, mouse_up, wheel, mouse_left };
  Kind kind = Kind::key;
  Key key = Key::other;
  bool shift = false;
  bool repeat = false;  // a key held down, repeating
  int x = 0, y = 0;     // the mouse, in the window's drawable pixels
  int wheel = 0;        // wheel steps: positive away from the user
};

}  // namespace retrace
