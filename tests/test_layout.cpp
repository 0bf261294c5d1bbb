// The overlays' layout over a table of views: the window from 160x120 to
// 3840x2160, landscape and portrait, with its text unit and with a larger
// one, and the page's views from 320x480 CSS pixels up at 1, 2 and 3 device
// pixels a CSS pixel. In every one: every box inside the view, no two
// overlapping, the messages, the info box and the paused mark clear of the
// show's flash line, every value whole or in one of its declared shorter
// forms (cut, with the mark, only where even the shortest does not fit),
// and the help whole over its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/screen_geometry.h"
#include "player/layout.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

struct Named {
  std::string name;
  Box box;
};

struct View {
  std::string name;
  PlayerView view;
};

std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The window's sizes, with its own text unit and with 2, as a dense screen's
// 12 CSS pixels ask.
std::vector<View> window_views() {
  constexpr std::pair<int, int> sizes[] = {
      {160, 120},  {320, 200},  {320, 240},   {320, 480},   {640, 400},   {640, 480},   {800, 600},
      {960, 720},  {1024, 768}, {1280, 800},  {1280, 960},  {1920, 1080}, {1080, 1920}, {2560, 1440},
      {3840, 2160}, {480, 800}, {720, 1280},  {2160, 3840}, {2560, 720},  {400, 1600}};
  std::vector<View> views;
  for (auto [w, h] : sizes) {
    views.push_back({size_name(w, h) + " unit " + std::to_string(text_unit(w, h)), {w, h, text_unit(w, h)}});
    if (w >= 320 && h >= 320 && text_unit(w, h) != 2) views.push_back({size_name(w, h) + " unit 2", {w, h, 2}});
  }
  return views;
}

// The page's views as web/explore.js makes them: the window in device
// pixels, the text unit at least 12 CSS pixels a glyph, and the height less
// the bar's second row in a window narrower than 520 CSS pixels.
std::vector<View> page_views() {
  std::vector<std::pair<int, int>> sizes = {{320, 480},  {360, 640},  {375, 667},   {414, 896},   {480, 320},
                                            {768, 1024}, {1024, 768}, {1280, 720},  {1280, 800},  {1920, 1080},
                                            {2560, 1440}};
  for (int w = 320; w <= 700; w += 20) sizes.push_back({w, 844});  // a phone's upright widths
  std::vector<View> views;
  for (auto [css_w, css_h] : sizes) {
    for (int ratio : {1, 2, 3}) {
      const int w = css_w * ratio, h = css_h * ratio;
      const int unit = text_unit(w, h, (12 * ratio + 7) / 8);
      const int second_row = css_w < 520 ? timeline_bar_box({w, h, unit}, false).h : 0;
      views.push_back({"page " + size_name(css_w, css_h) + "@" + std::to_string(ratio), {w, h - second_row, unit}});
    }
  }
  return views;
}

std::vector<View> all_views() {
  std::vector<View> views = window_views();
  for (View& v : page_views()) views.push_back(std::move(v));
  return views;
}

// Text boxes: inside the view, their lines fitting them.
void expect_text_fits(const TextBox& t, const std::string& what, const View& v, std::vector<Named>& texts) {
  if (t.lines.empty()) return;
  const int unit = v.view.unit;
  const std::string where = what + " at " + v.name;
  EXPECT_GE(t.box.x, 0) << where;
  EXPECT_GE(t.box.y, 0) << where;
  EXPECT_LE(t.box.x + t.box.w, v.view.width) << where;
  EXPECT_LE(t.box.y + t.box.h, v.view.height) << where;
  for (const std::string& line : t.lines)
    EXPECT_LE(int(line.size()) * glyph_size(unit) + 2 * box_padding(unit), t.box.w) << where << ": " << line;
  EXPECT_LE(int(t.lines.size()) * line_height(unit) - 2 * unit + 2 * box_padding(unit), t.box.h) << where;
  texts.push_back({what, t.box});
}

// The right and bottom edges are exclusive: a box with x + w equal to the view's width still fits.
void expect_inside(const Box& b, const std::string& where, const PlayerView& view) {
  EXPECT_GE(b.x, 0) << where;
  EXPECT_GE(b.y, 0) << where;
  EXPECT_LE(b.x + b.w, view.width) << where;
  EXPECT_LE(b.y + b.h, view.height) << where;
}

// Starting j after i compares each pair once and keeps a box from being tested against itself;
// five boxes make ten comparisons.
void expect_apart(const std::vector<Named>& boxes, const std::string& where) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(overlap(boxes[i].box, boxes[j].box)) << boxes[i].name << " and " << boxes[j].name << " at " << where;
}

bool ends_with_mark(const std::string& line) { return line.ends_with(elision_mark); }
std::string without_mark(const std::string& line) { return line.substr(0, line.size() - elision_mark.size()); }

// A line shows a value whole, in one of its shorter forms, or, only where
// even the shortest is too long for the line, the shortest cut with the mark.
void expect_form(const std::string& line, const TextForms& forms, const std::string& where) {
  ASSERT_FALSE(forms.empty()) << where;
  if (std::find(forms.begin(), forms.end(), line) != forms.end()) return;
  ASSERT_TRUE(ends_with_mark(line)) << where << ": '" << line << "' is none of its forms, nor cut with the mark";
  EXPECT_LT(line.size(), forms.back().size()) << where << ": '" << line << "' cut where '" << forms.back() << "' fits";
  EXPECT_TRUE(forms.back().starts_with(without_mark(line))) << where << ": '" << line << "' cut from " << forms.back();
}

// The text with every space taken out: lines wrapped at spaces (or a long
// word carried over) join up into the same characters.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// The flash line where the definition puts it: text row 23, picture rows
// 184 to 191, of the 320x200 picture letterboxed in the view.
Box flash_line(const PlayerView& view) {
  const ScreenRect p = letterbox_rect(view.width, view.height);
  const int top = p.y + 184 * p.h / 200, end = p.y + (192 * p.h + 199) / 200;
  return {p.x, top, p.w, end - top};
}

constexpr std::uint32_t shown_period = 4300, shown_frame = 1865;  // in the turned solid in relief

PlayerState everything_on() {
  PlayerState state;
  state.period = shown_period;
  state.last_period = show_last_period;
  state.info = true;
  state.paused = true;
  state.paused_mark = true;
  state.bar = true;
  state.messages = {"not saved: /media/someone/usb-stick/pic/retrace-4300.png: No space left on device",
                    "speed 1/16x", "saved retrace-4300.png"};
  return state;
}

// The messages box: the newest messages whole, in order, or the newest
// alone cut after its first lines, with the mark.
void expect_messages(const TextBox& t, const std::vector<std::string>& messages, const std::string& where) {
  ASSERT_FALSE(t.lines.empty()) << "the newest message is always shown: " << where;
  std::string shown;
  for (const std::string& line : t.lines) shown += squeezed(line);
  if (ends_with_mark(t.lines.back())) {
    EXPECT_TRUE(squeezed(messages.back()).starts_with(without_mark(shown))) << where << ": " << shown;
    return;
  }
  std::string newest;
  for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
    newest = squeezed(*m) + newest;
    if (newest == shown) return;
  }
  ADD_FAILURE() << where << ": '" << shown << "' is not the newest messages whole";
}

TEST(Layout, ThePlainViewsPiecesFitApartClearOfTheFlashLineInTheirDeclaredForms) {
  const PlayerState state = everything_on();
  const std::vector<TextForms> info = info_forms(state, shown_frame);
  for (const View& v : all_views()) {
    const OverlayLayout l = layout_overlays(v.view, overlay_content(state, shown_frame, {}));
    std::vector<Named> texts;
    expect_text_fits(l.info, "info", v, texts);
    expect_text_fits(l.messages, "messages", v, texts);
    expect_text_fits(l.paused_mark, "paused mark", v, texts);
    ASSERT_TRUE(l.has_bar);
    expect_inside(l.bar, "bar " + v.name, v.view);
    texts.push_back({"bar", l.bar});
    expect_apart(texts, v.name);
    const Box flash = flash_line(v.view);
    for (const Named& t : texts) {
      if (t.name == "bar") continue;  // a control the user called up, as in video players
      EXPECT_FALSE(overlap(t.box, flash)) << t.name << " covers the show's flash line at " << v.name;
    }

    expect_messages(l.messages, state.messages, v.name);
    ASSERT_TRUE(l.has_info) << v.name;
    ASSERT_LE(l.info.lines.size(), info.size()) << v.name;
    for (std::size_t i = 0; i < l.info.lines.size(); ++i) {
      const std::string& line = l.info.lines[i];
      // The last line shown may say that more lines are left out.
      if (i + 1 == l.info.lines.size() && l.info.lines.size() < info.size()) {
        EXPECT_TRUE(ends_with_mark(line)) << v.name << ": info lines left out without a sign";
        continue;
      }
      expect_form(line, info[i], v.name + " info line " + std::to_string(i));
    }
    EXPECT_TRUE(l.has_paused_mark || l.info.lines.back().find("paused") != std::string::npos)
        << "paused is said at " << v.name;
    if (l.has_paused_mark) {
      EXPECT_EQ(l.paused_mark.lines, std::vector<std::string>{"paused"}) << v.name;
    }
    expect_form(l.bar_label, bar_label_forms(shown_period), v.name + " bar");
    EXPECT_LE(int(l.bar_label.size()) * glyph_size(v.view.unit), l.track.w) << v.name;
  }
}

// The help over all its pages holds every entry, in order, the heading
// first; each page of several ends in its sign; one box for every page.
TEST(Layout, TheHelpIsWholeOverItsPagesAndEachPageSaysWhichItIs) {
  std::string expected;
  for (const HelpLine& h : help_lines()) expected += squeezed(h.keys) + squeezed(h.does);
  for (const View& v : all_views()) {
    PlayerState state = everything_on();
    state.help = true;
    const int pages = help_page_count(v.view);
    ASSERT_GE(pages, 1) << v.name;
    std::string shown;
    Box first_box;
    for (int page = 0; page < pages; ++page) {
      state.help_page = page;
      const std::string where = v.name + " help page " + std::to_string(page + 1) + "/" + std::to_string(pages);
      const OverlayLayout l = layout_overlays(v.view, overlay_content(state, shown_frame, {}));
      ASSERT_TRUE(l.has_help) << where;
      EXPECT_FALSE(l.has_info) << "the help takes the info box's place: " << where;
      EXPECT_EQ(l.help_pages, pages) << where;
      EXPECT_EQ(l.help_page, page) << where;
      std::vector<Named> texts;
      expect_text_fits(l.help, "help", v, texts);
      expect_text_fits(l.messages, "messages", v, texts);
      expect_text_fits(l.paused_mark, "paused mark", v, texts);
      texts.push_back({"bar", l.bar});
      expect_apart(texts, where);
      EXPECT_FALSE(overlap(l.messages.box, flash_line(v.view))) << where;
      expect_messages(l.messages, state.messages, where);
      if (page == 0) first_box = l.help.box;
      EXPECT_EQ(l.help.box.w, first_box.w) << "the box stays put as the pages turn: " << where;
      EXPECT_EQ(l.help.box.h, first_box.h) << where;
      std::vector<std::string> body = l.help.lines;
      if (pages > 1) {
        expect_form(body.back(), help_sign_forms(page, pages), where + " sign");
        body.pop_back();
      }
      if (page == 0 && !body.empty() && body.front() == "keys and mouse") body.erase(body.begin());
      // Read column by column.
      for (int c = 0; c < l.help_across; ++c)
        for (const std::string& line : body)
          if (line.size() > std::size_t(c * l.help_stride))
            shown += squeezed(line.substr(std::size_t(c * l.help_stride), std::size_t(l.help_stride)));
    }
    EXPECT_EQ(shown, expected) << v.name << ": the help's pages together";
    // One page past the last shows the last.
    state.help_page = pages;
    EXPECT_EQ(layout_overlays(v.view, overlay_content(state, shown_frame, {})).help_page, pages - 1) << v.name;
  }
}

TEST(Layout, TheInspectorsLabelsFitTheirTilesAndTheBarNeverCoversAPage) {
  const PageRoles role_sets[] = {{Page::b, Page::a, Page::c}, {Page::a, Page::a, Page::a}, {Page::d, Page::c, Page::b}};
  for (const View& v : all_views()) {
    const int unit = v.view.unit;
    for (const PageRoles& roles : role_sets) {
      PlayerState state = everything_on();
      state.inspector = true;
      state.paused_mark = false;
      const OverlayLayout l = layout_overlays(v.view, overlay_content(state, shown_frame, roles));
      const std::string& where = v.name;
      ASSERT_TRUE(l.has_inspector) << where;
      const InspectorLayout& in = l.inspector;
      std::vector<Named> texts, solids;
      expect_text_fits(in.header, "header", v, texts);
      expect_text_fits(l.messages, "messages", v, texts);
      expect_messages(l.messages, state.messages, where + " inspector");
      for (int p = 0; p < page_count; ++p) {
        const InspectorTile& t = in.pages[std::size_t(p)];
        const std::string name = "page " + std::to_string(p);
        ASSERT_FALSE(t.picture.empty()) << name << " at " << where;
        expect_inside(t.picture, name + " at " + where, v.view);
        solids.push_back({name, t.picture});
        EXPECT_FALSE(overlap(t.picture, l.bar)) << "the bar covers " << name << " at " << where;
        if (t.label.empty()) continue;
        expect_inside(t.label, name + " label at " + where, v.view);
        EXPECT_LE(int(t.label_text.size()) * glyph_size(unit), t.label.w) << name << " at " << where;
        EXPECT_FALSE(overlap(t.label, l.bar)) << name << " label at " << where;
        texts.push_back({name + " label " + t.label_text, t.label});
        const std::vector<std::string> forms = page_label_forms(static_cast<Page>(p), roles);
        expect_form(t.label_text, forms, name + " label at " + where);
        // The longest form that fits the tile was taken: the one before it
        // in the list would be wider than the tile.
        const auto at = std::find(forms.begin(), forms.end(), t.label_text);
        if (at == forms.end() || at == forms.begin()) continue;
        const int tile_w = in.pages[1].label.x - in.pages[0].label.x - 4 * unit;
        EXPECT_GT(int((at - 1)->size()) * glyph_size(unit), tile_w) << name << " " << t.label_text << " at " << where;
      }
      if (!in.palette_label.empty()) {
        texts.push_back({"palette label", in.palette_label});
        expect_form(in.palette_label_text, palette_label_forms(), "palette label at " + where);
      }
      if (!in.notes.box.empty()) texts.push_back({"notes", in.notes.box});
      expect_inside(in.palette, "palette at " + where, v.view);
      EXPECT_GE(in.cell, 1) << where;
      EXPECT_FALSE(overlap(in.palette, l.bar)) << where;
      solids.push_back({"palette", in.palette});
      std::vector<Named> all = texts;
      all.insert(all.end(), solids.begin(), solids.end());
      expect_apart(all, where);
      // The header whole on its lines, or cut with the mark.
      std::string header;
      for (const std::string& line : in.header.lines) header += squeezed(line);
      const std::string whole = squeezed(info_header(state, shown_frame));
      if (ends_with_mark(in.header.lines.back()))
        EXPECT_TRUE(whole.starts_with(without_mark(header))) << where << ": " << header;
      else
        EXPECT_EQ(header, whole) << where;
    }
  }
}

// The shorter forms, as declared: the total goes first, then the label; the
// number itself stays whole.
TEST(Layout, ValuesDeclareTheirShorterForms) {
  PlayerState state;
  state.period = 4300;
  state.last_period = show_last_period;
  state.speed = -4;
  state.paused = false;
  EXPECT_EQ(info_forms(state, 1865),
            (std::vector<TextForms>{{"period  4300 / 5955", "period  4300", "4300"},
                                    {"time    1:01.42 / 1:25.07", "time    1:01.42", "1:01.42"},
                                    {"frame   1865", "1865"},
                                    {"section turned solid in relief", "turned solid in relief"},
                                    {"speed   1/16x  playing", "1/16x  playing", "1/16x playing"}}));
  EXPECT_EQ(info_forms(state, 0)[2], (TextForms{"frame   boot sequence", "boot sequence", "boot"}));
  EXPECT_EQ(bar_label_forms(2997), (TextForms{"0:42.81  2997  sine warp", "0:42.81  2997", "0:42.81"}));
  EXPECT_EQ(help_sign_forms(0, 2), (TextForms{"page 1/2, h: next page, H: page before", "page 1/2, h: next page",
                                              "page 1/2, h: next", "1/2, h: next", "1/2"}));
  EXPECT_EQ(help_sign_forms(2, 3)[3], "3/3, h: first") << "from the last page the key goes round";
}

// At the smallest window a period reads as its own number, never a cut one
// ("period 430" for 4300): 18 columns hold "period  4300", not the total.
TEST(Layout, AtTheSmallestWindowTheTotalGoesNotTheNumbersDigits) {
  PlayerState state = everything_on();
  const OverlayLayout l = layout_overlays({160, 120, text_unit(160, 120)}, overlay_content(state, shown_frame, {}));
  ASSERT_TRUE(l.has_info);
  EXPECT_EQ(l.info.lines[0], "period  4300");
  EXPECT_EQ(l.info.lines[1], "time    1:01.42");
  EXPECT_EQ(l.bar_label, "1:01.42  4300") << "the bar's 18 columns";
}

// A save's reason is shown whole at the default window size, wrapped at a
// space, not cut off mid-word.
TEST(Layout, AMessageLongerThanALineWrapsAtASpace) {
  PlayerState state;
  state.last_period = show_last_period;
  state.messages = {"not saved: /media/someone/usb-stick/pic/retrace-4300.png: No space left on device"};
  // 58 columns: (960 - 2 x 8 margin - 2 x 6 padding) / 16.
  const OverlayLayout l = layout_overlays({960, 720, text_unit(960, 720)}, overlay_content(state, 0, {}));
  ASSERT_EQ(l.messages.lines.size(), 2u);
  EXPECT_EQ(l.messages.lines[0], "not saved: /media/someone/usb-stick/pic/retrace-4300.png:");
  EXPECT_EQ(l.messages.lines[1], "No space left on device");
}

// The messages at 960x720 end above the show's flash line (picture rows
// 184-191 of 200 are window rows 662-691), not over it just above the bar.
TEST(Layout, TheMessagesKeepAboveTheShowsFlashLine) {
  PlayerState state;
  state.last_period = show_last_period;
  state.messages = {"speed 2x"};
  const OverlayLayout l = layout_overlays({960, 720, text_unit(960, 720)}, overlay_content(state, 0, {}));
  ASSERT_TRUE(l.has_messages);
  EXPECT_LE(l.messages.box.y + l.messages.box.h, 662);
  // Where the picture is placed otherwise (the window's whole-multiple
  // scale: 4 x 200 rows from row 80), its flash line is where the view
  // says, and below it there is room above the bar.
  const PlayerView scaled{1280, 960, 2, ScreenRect{106, 80, 1067, 800}};
  const OverlayLayout s = layout_overlays(scaled, overlay_content(state, 0, {}));
  ASSERT_TRUE(s.has_messages);
  EXPECT_GE(s.messages.box.y, 80 + 192 * 4);
}

// At the default window size the help does not fit at once: it takes pages,
// not silently fewer lines.
TEST(Layout, AtTheDefaultWindowSizeTheHelpHasPages) {
  const PlayerView view{960, 720, text_unit(960, 720)};
  EXPECT_GE(help_page_count(view), 2);
  PlayerState state;
  state.help = true;
  state.last_period = show_last_period;
  const OverlayLayout l = layout_overlays(view, overlay_content(state, 0, {}));
  ASSERT_TRUE(l.has_help);
  EXPECT_EQ(l.help.lines.front(), "keys and mouse");
  EXPECT_TRUE(l.help.lines.back().starts_with("page 1/")) << l.help.lines.back();
  // A wide window takes the help in columns instead.
  EXPECT_EQ(help_page_count({2560, 720, text_unit(2560, 720)}), 1);
}

// The text unit follows the width as well as the height: a tall narrow
// screen gets the unit its width allows.
TEST(Layout, TheTextUnitFollowsTheWidthAndTheHeight) {
  struct Case {
    int width, height, least, unit;
  };
  const Case cases[] = {{160, 120, 1, 1},   {640, 480, 1, 1},    {960, 720, 1, 2},    {1920, 1080, 1, 3},
                        {1080, 1920, 1, 2}, {3840, 2160, 1, 6},  {7680, 4320, 1, 8},  {1170, 2532, 5, 5},
                        {2560, 720, 1, 2},  {390, 844, 2, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(text_unit(c.width, c.height, c.least), c.unit) << c.width << "x" << c.height << " least " << c.least;
}

// The long forms are what a wide tile shows; a narrow one takes a shorter
// form, never one cut off mid-word when a short form fits.
TEST(Layout, PageLabelsHaveShorterForms) {
  const PageRoles roles{Page::b, Page::c, Page::a};  // draw b, map c, show a
  EXPECT_EQ(page_label_forms(Page::c, roles),
            (std::vector<std::string>{"page_c: map (as a 256x256 map)", "page_c: map (256x256)", "page_c: map", "c: map",
                                      "c: m", "c"}));
  EXPECT_EQ(page_label_forms(Page::a, roles), (std::vector<std::string>{"page_a: show", "a: show", "a: s", "a"}));
  EXPECT_EQ(page_label_forms(Page::d, roles),
            (std::vector<std::string>{"page_d (as a 256x256 map)", "page_d (256x256)", "page_d", "d"}));
  const auto inspect = [&](const PlayerView& view) {
    PlayerState s;
    s.inspector = true;
    s.last_period = show_last_period;
    return layout_overlays(view, overlay_content(s, 0, roles));
  };
  // Room for the long form at a small text unit, not at the window's own.
  EXPECT_EQ(inspect({1920, 1080, 1}).inspector.pages[2].label_text, "page_c: map (as a 256x256 map)");
  EXPECT_EQ(inspect({1920, 1080, text_unit(1920, 1080)}).inspector.pages[2].label_text, "page_c: map (256x256)");
  EXPECT_EQ(inspect({160, 120, 1}).inspector.pages[2].label_text, "c: map");
}

}  // namespace
}  // namespace retrace
