#include "player/layout.h"

#include <algorithm>

#include "player/bindings.h"

namespace retrace {

namespace {

constexpr int margin_units = 4;  // between pieces and from the edges
constexpr int bar_units = 20;    // the timeline bar's height
constexpr const char* page_names[page_count] = {"page_a", "page_b", "page_c", "page_d"};
constexpr const char* page_letters[page_count] = {"a", "b", "c", "d"};

int columns_in(int width, int unit) { return std::max(width, 0) / glyph_size(unit); }

std::string cut(const std::string& text, int columns) {
  return static_cast<int>(text.size()) <= columns ? text : text.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
}

// The height of a padded box of n lines.
int box_height(int lines, int unit) {
  return lines <= 0 ? 0 : lines * line_height(unit) - 2 * unit + 2 * box_padding(unit);
}

// A padded text box at (x, y), at most max_w by max_h: the lines cut to the
// width, and to as many as fit the height (the newest kept when `keep_last`).
// Empty when not even one line of one character fits.
TextBox fit_text(const std::vector<std::string>& lines, int x, int y, int max_w, int max_h, int unit,
                 bool keep_last = false) {
  TextBox t;
  const int pad = box_padding(unit);
  const int columns = columns_in(max_w - 2 * pad, unit);
  int rows = 0;
  while (rows < static_cast<int>(lines.size()) && box_height(rows + 1, unit) <= max_h) ++rows;
  if (columns <= 0 || rows == 0) return t;
  const std::size_t first = keep_last ? lines.size() - static_cast<std::size_t>(rows) : 0;
  std::size_t longest = 0;
  for (std::size_t i = first; i < first + static_cast<std::size_t>(rows); ++i) {
    t.lines.push_back(cut(lines[i], columns));
    longest = std::max(longest, t.lines.back().size());
  }
  if (longest == 0) longest = 1;
  t.box = {x, y, static_cast<int>(longest) * glyph_size(unit) + 2 * pad, box_height(rows, unit)};
  return t;
}

std::string roles_text(Page page, const PageRoles& roles, bool initials) {
  std::string text;
  const auto add = [&](bool has, const char* role) {
    if (!has) return;
    text += text.empty() ? ": " : (initials ? "," : ", ");
    text += initials ? std::string(1, role[0]) : role;
  };
  add(roles.draw == page, "draw");
  add(roles.show == page, "show");
  add(roles.map == page, "map");
  return text;
}

bool picture_view_of(Page page, const PageRoles& roles) { return roles.draw == page || roles.show == page; }

// A page fitted into a w x h rectangle, centred: 4:3 in its picture view,
// square as a map.
Box fit_page(int x, int y, int w, int h, bool picture_view) {
  const int aw = picture_view ? 4 : 1, ah = picture_view ? 3 : 1;
  Box b;
  b.w = std::max(std::min(w, h * aw / ah), 0);
  b.h = b.w * ah / aw;
  b.x = x + (w - b.w) / 2;
  b.y = y + (h - b.h) / 2;
  return b;
}

InspectorLayout layout_inspector(int width, int height, int unit, const OverlayContent& content) {
  InspectorLayout l;
  l.area = {0, 0, width, height};
  const int m = margin_units * unit, line = line_height(unit), glyph = glyph_size(unit);
  // The header on one line, or two where it does not fit.
  const std::vector<std::string> header =
      wrap(content.inspector_header, static_cast<std::size_t>(columns_in(width - 2 * box_padding(unit), unit)));
  l.header = fit_text(header, 0, 0, width, box_height(std::min<int>(2, static_cast<int>(header.size())), unit), unit);
  const int top = l.header.box.h + unit;
  // The bottom keeps a line for messages and the timeline bar's strip, so
  // that neither ever covers a page.
  const int bottom = height - bar_units * unit - box_height(1, unit) - unit;
  const bool portrait = height > width;
  // The colour table: on the right, or below the pages on a tall screen.
  int palette_side = portrait ? std::min(width - 2 * m, (bottom - top) * 2 / 5)
                              : std::min(width * 3 / 10, bottom - top - line - 4 * line);
  palette_side = std::max(palette_side / 16 * 16, 16);
  l.cell = palette_side / 16;
  Box pages_area;
  if (portrait) {
    pages_area = {m, top, width - 2 * m, bottom - top - palette_side - line - 2 * m};
    l.palette_label = {m, pages_area.y + pages_area.h + m, std::min(width - 2 * m, 12 * glyph), glyph};
    l.palette = {m, l.palette_label.y + line, palette_side, palette_side};
    const int notes_x = l.palette.x + palette_side + m;
    Box notes{notes_x, l.palette.y, width - m - notes_x, bottom - l.palette.y};
    if (notes.w < 12 * glyph) notes = {m, l.palette.y + palette_side + unit, width - 2 * m, bottom - l.palette.y - palette_side - unit};
    l.notes.box = notes;
  } else {
    pages_area = {m, top, width - palette_side - 3 * m, bottom - top};
    l.palette_label = {width - palette_side - m, top, palette_side, glyph};
    l.palette = {l.palette_label.x, top + line, palette_side, palette_side};
    l.notes.box = {l.palette.x, l.palette.y + palette_side + unit, palette_side, bottom - (l.palette.y + palette_side + unit)};
  }
  l.notes.box.w = std::max(l.notes.box.w, 0);
  l.notes.box.h = std::max(l.notes.box.h, 0);
  l.notes_lines = l.notes.box.h >= glyph ? (l.notes.box.h - glyph) / line + 1 : 0;
  if (l.notes_lines == 0) l.notes.box = {};
  if (columns_in(l.palette_label.w, unit) < 1) l.palette_label = {};
  l.palette_label.w = std::min(l.palette_label.w, columns_in(l.palette_label.w, unit) * glyph);

  // The pages two by two, each with its label above.
  const int tile_w = (pages_area.w - m) / 2, tile_h = (pages_area.h - m) / 2;
  for (int p = 0; p < page_count; ++p) {
    const Page page = static_cast<Page>(p);
    InspectorTile& tile = l.pages[static_cast<std::size_t>(p)];
    const int x = pages_area.x + (p % 2) * (tile_w + m), y = pages_area.y + (p / 2) * (tile_h + m);
    tile.picture_view = picture_view_of(page, content.roles);
    const int columns = columns_in(tile_w, unit);
    for (const std::string& form : page_label_forms(page, content.roles)) {
      tile.label_text = form;
      if (static_cast<int>(form.size()) <= columns) break;
    }
    tile.label_text = cut(tile.label_text, columns);
    if (tile.label_text.empty()) {
      tile.label = {};
      tile.picture = fit_page(x, y, tile_w, tile_h, tile.picture_view);
    } else {
      tile.label = {x, y, static_cast<int>(tile.label_text.size()) * glyph, glyph};
      tile.picture = fit_page(x, y + line, tile_w, tile_h - line, tile.picture_view);
    }
  }
  return l;
}

}  // namespace

std::vector<std::string> wrap(const std::string& text, std::size_t columns) {
  std::vector<std::string> lines;
  if (columns == 0) return lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(at, space - at);
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > columns) {  // a word longer than a line is cut
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, columns));
      word.erase(0, columns);
    }
    line += (line.empty() ? "" : " ") + word;
    at = space + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool overlap(const Box& a, const Box& b) {
  if (a.empty() || b.empty()) return false;
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

int window_text_unit(int height) { return std::clamp(height / 360, 1, 8); }

Box timeline_bar_box(const PlayerView& view, bool) {
  const int h = std::min(bar_units * view.unit, view.height);
  return {0, view.height - h, view.width, h};
}

Box timeline_track(const Box& bar, int unit) {
  const int margin = std::min(8 * unit, bar.w / 4);
  return {bar.x + margin, bar.y + 12 * unit, std::max(bar.w - 2 * margin, 1), 4 * unit};
}

std::uint32_t track_period_at(int x, const Box& track, std::uint32_t last_period) {
  const std::int64_t along = std::clamp(x - track.x, 0, track.w);
  // The nearest period to the column's position.
  return static_cast<std::uint32_t>((along * last_period * 2 + track.w) / (2 * std::int64_t{track.w}));
}

int track_x_of(std::uint32_t period, const Box& track, std::uint32_t last_period) {
  return track.x + static_cast<int>(std::int64_t{period} * track.w / std::max<std::uint32_t>(last_period, 1));
}

std::vector<std::string> page_label_forms(Page page, const PageRoles& roles) {
  const int p = static_cast<int>(page);
  const bool map_view = !picture_view_of(page, roles);
  const std::string name = page_names[p], letter = page_letters[p];
  const std::string r = roles_text(page, roles, false), initials = roles_text(page, roles, true);
  std::vector<std::string> forms = {
      name + r + (map_view ? " (as a 256x256 map)" : ""),
      name + r + (map_view ? " (256x256)" : ""),
      name + r,
      letter + r,
      letter + initials,
      letter,
  };
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

OverlayLayout layout_overlays(const PlayerView& view, const OverlayContent& content) {
  OverlayLayout l;
  const int unit = std::max(view.unit, 1);
  l.unit = unit;
  const int width = view.width, height = view.height;
  const int m = std::min(margin_units * unit, std::max(width / 40, unit));
  const Box bar = timeline_bar_box(view, content.inspector);
  l.bar = bar;
  l.track = timeline_track(bar, unit);
  l.has_bar = content.bar;

  // The help is a panel of its own: the inspector shows again when it closes.
  if (content.inspector && content.help.empty()) {
    l.has_inspector = true;
    l.inspector = layout_inspector(width, height, unit, content);
    if (!content.messages.empty()) {
      // The line above the bar's strip, kept free of pages.
      l.messages = fit_text(content.messages, 0, bar.y - box_height(1, unit) - unit, width, box_height(1, unit), unit, true);
      l.has_messages = !l.messages.lines.empty();
    }
    return l;
  }

  // The messages sit above the bar's place, whether it is shown or not, so
  // that they stay put when it comes and goes.
  int bottom = bar.y - m;
  if (!content.messages.empty()) {
    const int most = bottom - m;
    TextBox t = fit_text(content.messages, m, 0, width - 2 * m, most, unit, true);
    if (!t.lines.empty()) {
      t.box.y = bottom - t.box.h;
      l.messages = t;
      l.has_messages = true;
      bottom = t.box.y - m;
    }
  }
  // From the top: the info box (or the help in its place) on the left, the
  // paused mark on the right, or below when the two do not fit side by side.
  int top = m;
  const std::vector<std::string> mark = {"paused"};
  TextBox mark_box;
  if (content.paused_mark) mark_box = fit_text(mark, 0, 0, width - 2 * m, bottom - top, unit);
  int room_w = width - 2 * m;
  if (!mark_box.lines.empty() && mark_box.box.w + m < room_w / 2) room_w -= mark_box.box.w + m;
  // The help's lines that do not fit across go on below, under their text.
  std::vector<std::string> help;
  const int help_columns = columns_in(room_w - 2 * box_padding(unit), unit);
  for (const std::string& line : content.help) {
    const std::size_t indent = std::min<std::size_t>(content.help_indent, static_cast<std::size_t>(help_columns / 2));
    if (static_cast<int>(line.size()) <= help_columns || indent == 0) {
      help.push_back(line);
      continue;
    }
    const std::vector<std::string> parts =
        wrap(line.substr(indent), static_cast<std::size_t>(help_columns) - indent);
    for (std::size_t i = 0; i < parts.size(); ++i)
      help.push_back((i == 0 ? line.substr(0, indent) : std::string(indent, ' ')) + parts[i]);
  }
  const std::vector<std::string>& left = !content.help.empty() ? help : content.info;
  if (!left.empty()) {
    TextBox t = fit_text(left, m, top, room_w, bottom - top, unit);
    if (!t.lines.empty()) {
      if (!content.help.empty()) {
        l.help = t;
        l.has_help = true;
      } else {
        l.info = t;
        l.has_info = true;
      }
      if (!mark_box.lines.empty() && t.box.x + t.box.w + m + mark_box.box.w > width - m) {
        top = t.box.y + t.box.h + m;
        mark_box = fit_text(mark, 0, 0, width - 2 * m, bottom - top, unit);
      }
    }
  }
  if (!mark_box.lines.empty()) {
    mark_box.box.x = width - m - mark_box.box.w;
    mark_box.box.y = top;
    if (mark_box.box.y + mark_box.box.h <= bottom) {
      l.paused_mark = mark_box;
      l.has_paused_mark = true;
    }
  }
  return l;
}

OverlayContent overlay_content(const PlayerState& state, std::uint32_t frame, const PageRoles& roles) {
  OverlayContent c;
  if (state.info) c.info = info_lines(state, frame);
  c.messages = state.messages;
  if (state.help) {
    const std::vector<HelpLine> help = help_lines();
    std::size_t keys = 0;
    for (const HelpLine& h : help) keys = std::max(keys, h.keys.size());
    c.help.push_back("keys and mouse");
    for (const HelpLine& h : help) c.help.push_back(h.keys + std::string(keys + 2 - h.keys.size(), ' ') + h.does);
    c.help_indent = keys + 2;
  }
  c.paused_mark = state.paused_mark;
  c.bar = state.bar;
  c.inspector = state.inspector;
  if (state.inspector) c.inspector_header = info_header(state, frame);
  c.roles = roles;
  return c;
}

}  // namespace retrace
