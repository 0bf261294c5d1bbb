#include "player/layout.h"

#include <algorithm>

#include "player/bindings.h"
#include "player/transport.h"
#include "runtime/show_periods.h"

namespace retrace {

namespace {

constexpr int margin_units = 4;  // between pieces and from the edges
constexpr int bar_units = 20;    // the timeline bar's height
constexpr const char* page_names[page_count] = {"page_a", "page_b", "page_c", "page_d"};
constexpr const char* page_letters[page_count] = {"a", "b", "c", "d"};
constexpr const char* paused_text = "paused";
constexpr const char* help_heading = "keys and mouse";
constexpr int help_gap = 3;               // columns between the help's columns
constexpr int description_columns = 16;   // the least beside the keys; else under them
constexpr int help_message_rows = 2;      // kept for messages below the help
constexpr int most_message_rows = 4;      // the three messages shown, one of them on two lines
constexpr int beside_help_columns = 40;   // the least the paused mark leaves the help beside it
// The show draws its flash messages in text row 23 of its 8x8 cells.
constexpr int flash_first_row = 23 * 8, flash_end_row = 24 * 8;

int columns_in(int width, int unit) { return std::max(width, 0) / glyph_size(unit); }

int margin_of(const PlayerView& view, int unit) {
  return std::min(margin_units * unit, std::max(view.width / 40, unit));
}

// The height of a padded box of n lines.
int box_height(int lines, int unit) {
  return lines <= 0 ? 0 : lines * line_height(unit) - 2 * unit + 2 * box_padding(unit);
}
int box_width(std::size_t columns, int unit) {
  return static_cast<int>(std::max<std::size_t>(columns, 1)) * glyph_size(unit) + 2 * box_padding(unit);
}
// The lines a padded box of `height` holds.
int rows_in(int height, int unit) {
  int rows = 0;
  while (box_height(rows + 1, unit) <= height) ++rows;
  return rows;
}
// The columns a padded box of `width` holds.
int text_columns(int width, int unit) { return columns_in(width - 2 * box_padding(unit), unit); }

// A padded box at (x, y) just large enough for `lines`; empty without any.
TextBox text_box(std::vector<std::string> lines, int x, int y, int unit) {
  TextBox t;
  if (lines.empty()) return t;
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  t.box = {x, y, box_width(longest, unit), box_height(static_cast<int>(lines.size()), unit)};
  t.lines = std::move(lines);
  return t;
}

// Each value in the form that fits `columns`, as many as `rows` hold (the
// last shown continued where more are left out).
std::vector<std::string> fitted_lines(const std::vector<TextForms>& values, int columns, int rows) {
  std::vector<std::string> lines;
  if (columns <= 0) return lines;
  for (const TextForms& forms : values) lines.push_back(fitted(forms, static_cast<std::size_t>(columns)));
  return first_rows(lines, static_cast<std::size_t>(std::max(rows, 0)), static_cast<std::size_t>(columns));
}

// The messages wrapped to `columns`: as many whole ones as `rows` hold, the
// newest kept; the newest alone continued where even it does not fit.
std::vector<std::string> message_lines(const std::vector<std::string>& messages, int columns, int rows) {
  std::vector<std::string> shown;
  if (columns <= 0 || rows <= 0) return shown;
  const auto c = static_cast<std::size_t>(columns);
  for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
    const std::vector<std::string> lines = wrap(*m, c);
    if (shown.size() + lines.size() > static_cast<std::size_t>(rows)) {
      if (shown.empty()) shown = first_rows(lines, static_cast<std::size_t>(rows), c);
      break;
    }
    shown.insert(shown.begin(), lines.begin(), lines.end());
  }
  return shown;
}

// Where a box `h` high ends that would end at `floor`: there, or above the
// show's flash line where it would cover it.
int floor_clear_of(const Box& flash, int floor, int h, int m) {
  if (!flash.empty() && floor - h < flash.y + flash.h && flash.y < floor) return flash.y - m;
  return floor;
}

// The help's entries as lines `width` columns wide: the keys, and what they
// do beside them from one column on (wrapped under itself), or under them
// where the two do not fit side by side.
std::vector<std::vector<std::string>> help_entries(const std::vector<HelpLine>& help, int width) {
  std::size_t keys = 0;
  for (const HelpLine& h : help) keys = std::max(keys, h.keys.size());
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1)), indent = keys + 2;
  const bool beside = indent + description_columns <= w;
  std::vector<std::vector<std::string>> entries;
  for (const HelpLine& h : help) {
    std::vector<std::string> lines;
    if (beside) {
      const std::vector<std::string> parts = wrap(h.does, w - indent);
      for (std::size_t i = 0; i < parts.size(); ++i)
        lines.push_back((i == 0 ? h.keys + std::string(indent - h.keys.size(), ' ') : std::string(indent, ' ')) +
                        parts[i]);
    } else {
      lines = wrap(h.keys, w);
      for (const std::string& part : wrap(h.does, w > 2 ? w - 2 : 1)) lines.push_back("  " + part);
    }
    entries.push_back(std::move(lines));
  }
  return entries;
}

// The help's widest entry with what it does beside its keys on one line.
int help_natural_width(const std::vector<HelpLine>& help) {
  std::size_t keys = 0, width = std::string_view(help_heading).size();
  for (const HelpLine& h : help) keys = std::max(keys, h.keys.size());
  for (const HelpLine& h : help) width = std::max(width, keys + 2 + h.does.size());
  return static_cast<int>(width);
}

using HelpColumn = std::vector<std::string>;
using HelpPage = std::vector<HelpColumn>;

// The entries poured into pages of `across` columns, `first` rows a column
// on the first page and `rest` on the others: an entry stays in one column
// unless it is longer than a column.
std::vector<HelpPage> pour(const std::vector<std::vector<std::string>>& entries, int across, int first, int rest) {
  std::vector<HelpPage> pages(1, HelpPage(1));
  const auto room = [&] { return static_cast<std::size_t>(pages.size() == 1 ? first : rest); };
  const auto next_column = [&] {
    if (static_cast<int>(pages.back().size()) < across) pages.back().emplace_back();
    else pages.emplace_back(1);
  };
  for (const std::vector<std::string>& entry : entries) {
    const HelpColumn& column = pages.back().back();
    if (!column.empty() && column.size() + entry.size() > room() && entry.size() <= room()) next_column();
    for (const std::string& line : entry) {
      if (pages.back().back().size() >= room()) next_column();
      pages.back().back().push_back(line);
    }
  }
  return pages;
}

// A page's columns side by side, row by row.
std::vector<std::string> page_rows(const HelpPage& page, int column_width) {
  std::size_t rows = 0;
  for (const HelpColumn& c : page) rows = std::max(rows, c.size());
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string line;
    for (std::size_t c = 0; c < page.size(); ++c) {
      if (r >= page[c].size()) continue;
      line.resize(c * static_cast<std::size_t>(column_width + help_gap), ' ');
      line += page[c][r];
    }
    lines.push_back(line);
  }
  return lines;
}

// The help as it is shown: its lines page by page, in columns side by side.
struct HelpPages {
  std::vector<std::vector<std::string>> pages;
  int across = 1, stride = 0;  // columns, each this many characters on from the last
};

// The help's lines page by page in a box of `columns` x `rows` lines: the
// heading first, in as few columns as it fits at once, or in as many as fit
// across, over pages that each end in their sign.
HelpPages help_pages(const std::vector<HelpLine>& help, int columns, int rows) {
  HelpPages out;
  if (help.empty() || columns <= 0 || rows < 2) return out;
  const int natural = help_natural_width(help);
  const int width = std::min(natural, columns);
  const int most_across = natural <= columns ? std::max(1, (columns + help_gap) / (natural + help_gap)) : 1;
  out.stride = width + help_gap;
  const std::vector<std::vector<std::string>> entries = help_entries(help, width);
  const std::string heading = fitted({help_heading}, static_cast<std::size_t>(columns));
  for (int across = 1; across <= most_across; ++across) {
    const std::vector<HelpPage> poured = pour(entries, across, rows - 1, rows - 1);
    if (poured.size() == 1) {
      out.across = across;
      out.pages.push_back({heading});
      for (std::string& line : page_rows(poured[0], width)) out.pages[0].push_back(std::move(line));
      return out;
    }
  }
  // Pages, each with its sign on the last line; the heading on the first
  // where there is a row for it.
  const bool headed = rows >= 3;
  const std::vector<HelpPage> poured = pour(entries, most_across, rows - 1 - (headed ? 1 : 0), rows - 1);
  const int count = static_cast<int>(poured.size());
  out.across = most_across;
  for (int p = 0; p < count; ++p) {
    std::vector<std::string> lines;
    if (p == 0 && headed) lines.push_back(heading);
    for (std::string& line : page_rows(poured[static_cast<std::size_t>(p)], width)) lines.push_back(std::move(line));
    lines.push_back(fitted(help_sign_forms(p, count), static_cast<std::size_t>(columns)));
    out.pages.push_back(std::move(lines));
  }
  return out;
}

// Where the help goes and its pages, from the view alone: its page count
// does not change as the messages and the paused mark come and go.
struct HelpPlan {
  Box area;                 // where its box may go
  bool mark_beside = true;  // the paused mark on the right of its top; else in a row above it
  HelpPages help;
};

HelpPlan plan_help(const PlayerView& view, const std::vector<HelpLine>& help) {
  const int unit = std::max(view.unit, 1), m = margin_of(view, unit);
  const Box bar = timeline_bar_box(view, false);
  const int kept = box_height(help_message_rows, unit);
  const int bottom = floor_clear_of(flash_line_box(view), bar.y - m, kept, m) - kept - m;
  const int room = view.width - 2 * m, beside = room - box_width(std::string_view(paused_text).size(), unit) - m;
  HelpPlan plan;
  plan.mark_beside = text_columns(beside, unit) >= std::min(help_natural_width(help), beside_help_columns);
  const int top = plan.mark_beside ? m : m + box_height(1, unit) + m;
  plan.area = {m, top, plan.mark_beside ? beside : room, bottom - top};
  plan.help = help_pages(help, text_columns(plan.area.w, unit), rows_in(plan.area.h, unit));
  return plan;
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
  // The header on one line, or two where it does not fit, the second
  // continued where even two do not hold it.
  const auto header_columns = static_cast<std::size_t>(std::max(text_columns(width, unit), 0));
  l.header = text_box(first_rows(wrap(content.inspector_header, header_columns), 2, header_columns), 0, 0, unit);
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
  l.palette_label_text = fitted(palette_label_forms(), static_cast<std::size_t>(columns_in(l.palette_label.w, unit)));
  if (l.palette_label_text.empty()) l.palette_label = {};
  l.palette_label.w = static_cast<int>(l.palette_label_text.size()) * glyph;

  // The pages two by two, each with its label above.
  const int tile_w = (pages_area.w - m) / 2, tile_h = (pages_area.h - m) / 2;
  for (int p = 0; p < page_count; ++p) {
    const Page page = static_cast<Page>(p);
    InspectorTile& tile = l.pages[static_cast<std::size_t>(p)];
    const int x = pages_area.x + (p % 2) * (tile_w + m), y = pages_area.y + (p / 2) * (tile_h + m);
    tile.picture_view = picture_view_of(page, content.roles);
    tile.label_text =
        fitted(page_label_forms(page, content.roles), static_cast<std::size_t>(columns_in(tile_w, unit)));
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

bool overlap(const Box& a, const Box& b) {
  if (a.empty() || b.empty()) return false;
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

int text_unit(int width, int height, int least) {
  // 360 rows and 480 columns a unit: 2 at 960x720, 3 at 1920x1080, 6 at
  // 3840x2160; 2 on a 1080x1920 portrait screen, not 5.
  return std::max(std::clamp(std::min(height / 360, width / 480), 1, 8), least);
}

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

TextForms bar_label_forms(std::uint32_t period) {
  const std::string time = period_time_text(period), number = std::to_string(period);
  return {time + "  " + number + "  " + section_title(section_of(period)), time + "  " + number, time};
}

TextForms help_sign_forms(int page, int pages) {
  const std::string at = std::to_string(page + 1) + "/" + std::to_string(pages);
  const std::string next = input_for("help-page next"), back = input_for("help-page previous");
  const std::string to = page + 1 >= pages ? "first" : "next";  // from the last, the key goes round
  return {"page " + at + ", " + next + ": " + to + " page, " + back + ": page before",
          "page " + at + ", " + next + ": " + to + " page", "page " + at + ", " + next + ": " + to,
          at + ", " + next + ": " + to, at};
}

TextForms palette_label_forms() { return {"colour table", "colours"}; }

Box flash_line_box(const PlayerView& view) {
  const ScreenRect p =
      view.picture.w > 0 && view.picture.h > 0 ? view.picture : letterbox_rect(view.width, view.height);
  if (p.w <= 0 || p.h <= 0) return {};
  const int top = p.y + flash_first_row * p.h / picture_rows;
  const int end = p.y + (flash_end_row * p.h + picture_rows - 1) / picture_rows;
  return {p.x, top, p.w, end - top};
}

int help_page_count(const PlayerView& view, const Offered& offered) {
  return std::max(static_cast<int>(plan_help(view, help_lines(offered)).help.pages.size()), 1);
}

OverlayLayout layout_overlays(const PlayerView& view, const OverlayContent& content) {
  OverlayLayout l;
  const int unit = std::max(view.unit, 1);
  l.unit = unit;
  const int width = view.width;
  const int m = margin_of(view, unit);
  const Box bar = timeline_bar_box(view, content.inspector);
  l.bar = bar;
  l.track = timeline_track(bar, unit);
  l.has_bar = content.bar;
  l.bar_label = fitted(content.bar_label, static_cast<std::size_t>(columns_in(l.track.w, unit)));
  const bool help = !content.help.empty();

  // The help is a panel of its own: the inspector shows again when it closes.
  if (content.inspector && !help) {
    l.has_inspector = true;
    l.inspector = layout_inspector(width, view.height, unit, content);
    // The line above the bar's strip, kept free of pages.
    l.messages = text_box(message_lines(content.messages, text_columns(width, unit), 1), 0,
                          bar.y - box_height(1, unit) - unit, unit);
    l.has_messages = !l.messages.lines.empty();
    return l;
  }

  // The messages sit above the bar's place, whether it is shown or not, so
  // that they stay put when it comes and goes, and clear of the show's own
  // flash line; under the help, in the rows it leaves them.
  const Box flash = flash_line_box(view);
  const int columns = text_columns(width - 2 * m, unit);
  int bottom = bar.y - m;
  if (!content.messages.empty()) {
    int floor = bar.y - m;
    std::vector<std::string> lines;
    if (help) {
      floor = floor_clear_of(flash, floor, box_height(help_message_rows, unit), m);
      lines = message_lines(content.messages, columns, help_message_rows);
    } else {
      const int rows = std::min(most_message_rows, rows_in(floor - m, unit));
      lines = message_lines(content.messages, columns, rows);
      const int clear = floor_clear_of(flash, floor, box_height(static_cast<int>(lines.size()), unit), m);
      if (clear != floor) {
        floor = clear;
        lines = message_lines(content.messages, columns, std::min(rows, rows_in(floor - m, unit)));
      }
    }
    if (!lines.empty()) {
      l.messages = text_box(std::move(lines), m, 0, unit);
      l.messages.box.y = floor - l.messages.box.h;
      l.has_messages = true;
      bottom = l.messages.box.y - m;
    }
  }
  // What hangs from the top ends above the flash line too.
  if (!flash.empty() && flash.y > m) bottom = std::min(bottom, flash.y - m);

  // From the top: the info box (or the help in its place) on the left, the
  // paused mark on the right, or below when the two do not fit side by side.
  int top = m;
  TextBox mark;
  const std::string paused = fitted({paused_text}, static_cast<std::size_t>(std::max(columns, 0)));
  if (content.paused_mark && !paused.empty()) mark = text_box({paused}, 0, 0, unit);
  if (help) {
    const HelpPlan plan = plan_help(view, content.help);
    const int pages = static_cast<int>(plan.help.pages.size());
    if (pages > 0) {
      // One box for every page, so that it stays put as the pages turn.
      std::size_t longest = 0, most = 0;
      for (const std::vector<std::string>& page : plan.help.pages) {
        most = std::max(most, page.size());
        for (const std::string& line : page) longest = std::max(longest, line.size());
      }
      l.help_pages = pages;
      l.help_page = std::clamp(content.help_page, 0, pages - 1);
      l.help_across = plan.help.across;
      l.help_stride = plan.help.stride;
      l.help.lines = plan.help.pages[static_cast<std::size_t>(l.help_page)];
      l.help.box = {plan.area.x, plan.area.y, box_width(longest, unit), box_height(static_cast<int>(most), unit)};
      l.has_help = true;
    }
  } else if (!content.info.empty()) {
    l.info = text_box(fitted_lines(content.info, columns, rows_in(bottom - top, unit)), m, top, unit);
    l.has_info = !l.info.lines.empty();
    if (l.has_info && l.info.box.x + l.info.box.w + m + mark.box.w > width - m) top = l.info.box.y + l.info.box.h + m;
  }
  if (!mark.lines.empty()) {
    mark.box.x = width - m - mark.box.w;
    mark.box.y = top;
    if (mark.box.y + mark.box.h <= bottom) {
      l.paused_mark = mark;
      l.has_paused_mark = true;
    }
  }
  return l;
}

OverlayContent overlay_content(const PlayerState& state, std::uint32_t frame, const PageRoles& roles) {
  OverlayContent c;
  if (state.info) c.info = info_forms(state, frame);
  c.messages = state.messages;
  if (state.help) c.help = help_lines(state.offered);
  c.help_page = state.help_page;
  c.paused_mark = state.paused_mark;
  c.bar = state.bar;
  c.bar_label = bar_label_forms(state.period);
  c.inspector = state.inspector;
  if (state.inspector) c.inspector_header = info_header(state, frame);
  c.roles = roles;
  return c;
}

}  // namespace retrace
