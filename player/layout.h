#pragma once
// Where the player's overlays go in a drawable of a given size: the info box,
// the message lines, the paused mark, the timeline bar, the help and the
// inspector (its page tiles and their labels, the colour swatches, the notes).
// Pure geometry from the sizes and the text: from 160x120 to 3840x2160 (and a
// text unit that leaves at least 160x120 of the font's pixels), no two
// pieces of text overlap, nothing runs off the drawable, every text line fits
// its box (labels take a shorter form, or are cut, where the long one does
// not), and the timeline bar never covers an inspected page.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"
#include "runtime/show.h"

namespace retrace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
bool overlap(const Box& a, const Box& b);

// The font's geometry at a text unit u: glyphs 8u square, lines 10u apart,
// boxes padded by 3u.
constexpr int glyph_size(int unit) { return 8 * unit; }
constexpr int line_height(int unit) { return 10 * unit; }
constexpr int box_padding(int unit) { return 3 * unit; }

// The window's text unit: the font's pixels large enough to read at the
// drawable's height, at least 1 (8 screen pixels a glyph).
int window_text_unit(int height);

// Lines of text in a box: each line already cut to what fits; the first at
// (box.x + padding, box.y + padding), each line_height below the last.
struct TextBox {
  Box box;
  std::vector<std::string> lines;
};

struct InspectorTile {
  Box label;          // its one line of text
  std::string label_text;
  Box picture;        // the page drawn
  bool picture_view = true;  // 320x200 shown 4:3; else the 256x256 map
};

struct InspectorLayout {
  Box area;                  // the whole inspector, drawn opaque
  TextBox header;            // the info line
  std::array<InspectorTile, page_count> pages{};
  Box palette_label;         // "colour table"
  Box palette;               // 16 x 16 swatches, each `cell` square
  int cell = 1;
  TextBox notes;             // the levels' legend and what the mouse is over
  int notes_lines = 0;       // room for this many note lines
};

// What the layout is given beside the view: the text of each piece, and
// whether it is shown.
struct OverlayContent {
  std::vector<std::string> info;      // shown when not empty (and no inspector)
  std::vector<std::string> messages;  // shown when not empty
  std::vector<std::string> help;      // shown when not empty
  std::size_t help_indent = 0;        // where the help's second column begins
  bool paused_mark = false;
  bool bar = false;
  bool inspector = false;
  std::string inspector_header;
  PageRoles roles{};                  // the inspected pages' roles
};

struct OverlayLayout {
  int unit = 1;
  bool has_info = false, has_messages = false, has_paused_mark = false, has_bar = false, has_help = false,
       has_inspector = false;
  TextBox info, messages, paused_mark, help;
  Box bar;           // the timeline bar
  Box track;         // its track, inside it: period p at track.x + p * track.w / last
  InspectorLayout inspector;
};

OverlayLayout layout_overlays(const PlayerView& view, const OverlayContent& content);

// The timeline bar of a view, where it is when shown (for the mouse).
Box timeline_bar_box(const PlayerView& view, bool inspector);
Box timeline_track(const Box& bar, int unit);
// The period under column x of the track, the nearest.
std::uint32_t track_period_at(int x, const Box& track, std::uint32_t last_period);
int track_x_of(std::uint32_t period, const Box& track, std::uint32_t last_period);

// Words of `text` in lines of at most `columns` characters (longer words cut).
std::vector<std::string> wrap(const std::string& text, std::size_t columns);

// A page's label in its long form and the shorter ones, longest first:
// "page_c: map (as a 256x256 map)", "page_c: map (map view)", "c: map", "c".
std::vector<std::string> page_label_forms(Page page, const PageRoles& roles);

// The overlays' text as it is shown, for layout and drawing alike.
OverlayContent overlay_content(const PlayerState& state, std::uint32_t frame, const PageRoles& roles);

}  // namespace retrace
