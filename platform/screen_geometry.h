#pragma once
// Where the 320x200 picture goes on a screen of any size. A VGA monitor
// stretched the picture over its 4:3 tube, so a picture pixel is 1.2 times as
// tall as it is wide; the rest of the screen is the monitor's border. The
// window and the page (web/looks.js, the same arithmetic) both place it so.

#include <cstdint>

namespace retrace {

inline constexpr int picture_columns = 320;
inline constexpr int picture_rows = 200;

// A rectangle in screen pixels, from the top-left corner.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The width of the 4:3 picture that is `height` rows tall, to the nearest pixel.
constexpr int four_by_three_width(int height) { return static_cast<int>((std::int64_t{height} * 4 + 1) / 3); }

// The largest 4:3 rectangle that fits a screen of w x h pixels, centred.
constexpr ScreenRect letterbox_rect(int screen_w, int screen_h) {
  if (screen_w <= 0 || screen_h <= 0) return {};
  ScreenRect r;
  if (std::int64_t{screen_w} * 3 <= std::int64_t{screen_h} * 4) {
    r.w = screen_w;  // as wide as the screen, bars above and below
    r.h = static_cast<int>((std::int64_t{screen_w} * 3 + 2) / 4);
  } else {
    r.h = screen_h;  // as tall as the screen, bars left and right
    r.w = four_by_three_width(screen_h);
  }
  r.x = (screen_w - r.w) / 2;
  r.y = (screen_h - r.h) / 2;
  return r;
}

// The largest whole multiple k of the picture's 200 rows whose 4:3 rectangle
// (200k rows, 800k/3 columns) fits the screen; 0 when not even one does.
constexpr int integer_scale_factor(int screen_w, int screen_h) {
  if (screen_w <= 0 || screen_h <= 0) return 0;
  int k = screen_h / picture_rows;
  while (k > 0 && four_by_three_width(k * picture_rows) > screen_w) --k;
  return k;
}

// --integer-scale: the picture 200k rows tall for the largest k that fits,
// 4:3 wide, centred. A screen too small for even 200 rows gets the ordinary
// letterbox, which then shrinks the picture: there is no whole multiple to
// keep, and a picture cut off at the edges would be worse than a smaller one.
constexpr ScreenRect integer_scale_rect(int screen_w, int screen_h) {
  const int k = integer_scale_factor(screen_w, screen_h);
  if (k == 0) return letterbox_rect(screen_w, screen_h);
  ScreenRect r;
  r.h = k * picture_rows;
  r.w = four_by_three_width(r.h);
  r.x = (screen_w - r.w) / 2;
  r.y = (screen_h - r.h) / 2;
  return r;
}

constexpr ScreenRect picture_rect(int screen_w, int screen_h, bool integer_scale) {
  return integer_scale ? integer_scale_rect(screen_w, screen_h) : letterbox_rect(screen_w, screen_h);
}

}  // namespace retrace
