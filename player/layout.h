#pragma once
// Where the player's overlays go in a drawable of a given size: the info box,
// the message lines, the paused mark, the timeline bar, the help and the
// inspector (its page tiles and their labels, the colour swatches, the notes).
// Pure geometry from the sizes and the text: from 160x120 to 3840x2160 (and a
// text unit that leaves at least 160x120 of the font's pixels), no two
// pieces of text overlap, nothing runs off the drawable, every text line fits
// its box in its whole form or a declared shorter one (player/text_fitting.h:
// cut only where even the shortest does not fit, and then with a mark), the
// help goes into columns and pages where it does not fit at once, the
// messages keep clear of the show's own flash line, and the timeline bar
// never covers an inspected page.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "player/bindings.h"
#include "player/player.h"
#include "player/text_fitting.h"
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

// The text unit for a drawable: the font's pixels large enough to read at
// its size, from its height and its width alike (a tall, narrow screen gets
// its width's), at least `least` (the page asks for 12 CSS pixels a glyph)
// and at least 1 (8 screen pixels a glyph).
int text_unit(int width, int height, int least = 1);

// Lines of text in a box, each already in the form that fits; the first at
// (box.x + padding, box.y + padding), each line_height below the last.
struct TextBox {
  Box box;
  std::vector<std::string> lines;
};

struct InspectorTile {
  Box label;          // its one line of text
  std::string label_text;  // a form of page_label_forms
  Box picture;        // the page drawn
  bool picture_view = true;  // 320x200 shown 4:3; else the 256x256 map
};

struct InspectorLayout {
  Box area;                  // the whole inspector, drawn opaque
  TextBox header;            // the info line
  std::array<InspectorTile, page_count> pages{};
  Box palette_label;         // "colour table"
  std::string palette_label_text;  // a form of palette_label_forms
  Box palette;               // 16 x 16 swatches, each `cell` square
  int cell = 1;
  TextBox notes;             // the levels' legend and what the mouse is over
  int notes_lines = 0;       // room for this many note lines
};

// What the layout is given beside the view: the text of each piece, and
// whether it is shown.
struct OverlayContent {
  std::vector<TextForms> info;        // its lines; shown when not empty (and no inspector)
  std::vector<std::string> messages;  // oldest first; shown when not empty
  std::vector<HelpLine> help;         // shown when not empty
  int help_page = 0;                  // the page asked for, from 0
  bool paused_mark = false;
  bool bar = false;
  TextForms bar_label;                // the bar's text: where the shown period is
  bool inspector = false;
  std::string inspector_header;
  PageRoles roles{};                  // the inspected pages' roles
};

struct OverlayLayout {
  int unit = 1;
  bool has_info = false, has_messages = false, has_paused_mark = false, has_bar = false, has_help = false,
       has_inspector = false;
  TextBox info, messages, paused_mark, help;
  int help_page = 0, help_pages = 0;  // the help's page shown, of how many
  int help_across = 1, help_stride = 0;  // its columns side by side, each this many characters on from the last
  Box bar;           // the timeline bar
  Box track;         // its track, inside it: period p at track.x + p * track.w / last
  std::string bar_label;  // a form of the content's bar_label, at (track.x, bar.y + 2 * unit)
  InspectorLayout inspector;
};

OverlayLayout layout_overlays(const PlayerView& view, const OverlayContent& content);

// The timeline bar of a view, where it is when shown (for the mouse).
Box timeline_bar_box(const PlayerView& view, bool inspector);
Box timeline_track(const Box& bar, int unit);
// The period under column x of the track, the nearest.
std::uint32_t track_period_at(int x, const Box& track, std::uint32_t last_period);
int track_x_of(std::uint32_t period, const Box& track, std::uint32_t last_period);

// How many pages the help takes in a view (the front ends' help made from
// the bindings): 1 where it fits at once.
int help_page_count(const PlayerView& view, const Offered& offered = {});

// Where the show draws its flash messages on the drawable: text row 23 of
// its 8x8 cells, across the picture.
Box flash_line_box(const PlayerView& view);

// The shorter forms of the pieces' own text, declared with them.
// The bar's: "0:42.81  2997  sine warp", "0:42.81  2997", "0:42.81".
TextForms bar_label_forms(std::uint32_t period);
// The last line of a help of several pages: which page, and the key to the
// next ("page 1/2, h: next page, H: page before", ..., "1/2").
TextForms help_sign_forms(int page, int pages);
// "colour table", "colours".
TextForms palette_label_forms();

// A page's label in its long form and the shorter ones, longest first:
// "page_c: map (as a 256x256 map)", "page_c: map (map view)", "c: map", "c".
std::vector<std::string> page_label_forms(Page page, const PageRoles& roles);

// The overlays' text as it is shown, for layout and drawing alike.
OverlayContent overlay_content(const PlayerState& state, std::uint32_t frame, const PageRoles& roles);

}  // namespace retrace
