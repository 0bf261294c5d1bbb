#pragma once
// What the explorer draws over the picture, at the window's own resolution
// and never into the picture: the information box, the timeline bar and the
// inspector. Each is an RGBA image drawn here on the CPU, in the show's own
// 8x8 font; the window only places them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/seek_engine.h"

namespace retrace {

// An RGBA image, bytes red, green, blue, alpha (straight, not premultiplied).
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  void resize(int w, int h);
  void fill(std::uint32_t colour);  // 0xRRGGBBAA
  void fill_rect(int x, int y, int w, int h, std::uint32_t colour);
  // Text in the 8x8 font, each font pixel `scale` screen pixels square.
  void text(int x, int y, int scale, const std::string& text, std::uint32_t colour);
};

// The font's pixels for the window: large enough to read at its height.
int overlay_scale(int window_height);

// The information box: period, time, frame, section, speed, paused.
struct InfoLines {
  std::uint32_t period = 0, last_period = 0, frame = 0;
  int speed = 0;
  bool paused = false;
};
std::vector<std::string> info_text(const InfoLines& info);
std::string info_header(const InfoLines& info);  // the same on one line
void draw_info(RgbaImage& out, const std::vector<std::string>& lines, int scale);

// The timeline bar along the bottom of a window `width` wide: the sections
// marked, the part played, the period shown.
struct TimelineBar {
  int height = 0;
  int margin = 0;  // the track runs from margin to width - margin
};
TimelineBar timeline_bar(int width, int scale);
void draw_timeline(RgbaImage& out, int width, int scale, std::uint32_t period, std::uint32_t last_period);
// The period under window column x on the bar's track.
std::uint32_t timeline_period_at(int x, int width, int scale, std::uint32_t last_period);

// The inspector: the four pages with their roles, and the colour table as
// swatches, the entry under the mouse named. Also says which entry is there.
struct InspectorView {
  int mouse_x = -1, mouse_y = -1;  // window pixels; -1: no mouse
};
void draw_inspector(RgbaImage& out, int width, int height, const PeriodPicture& picture, const PeriodPages& pages,
                    const InspectorView& view, const std::string& header);

// Where the inspector puts things in a window of width x height: each page's
// picture (in its picture view, 320x200 shown 4:3, when it is drawn into or
// shown; else as the 256x256 map it holds), and the 16x16 colour swatches.
struct InspectorLayout {
  struct Tile {
    int label_x = 0, label_y = 0;
    int x = 0, y = 0, w = 0, h = 0;  // the page's picture
    bool picture_view = true;
  };
  std::array<Tile, page_count> pages{};
  int palette_x = 0, palette_y = 0, cell = 1;  // entry e at (x + (e % 16) cell, y + (e / 16) cell)
  int notes_y = 0, notes_columns = 8;          // the text under the swatches
};
InspectorLayout inspector_layout(int width, int height, const PageRoles& roles);
int inspector_scale(int width, int height);

// Words of `text` in lines of at most `columns` characters (longer words alone).
std::vector<std::string> wrap(const std::string& text, std::size_t columns);

}  // namespace retrace
