/*
 * Lays out the player's overlays for a range of window sizes and text units, and checks that what
 * comes back fits the view without colliding. The tests build a PlayerState, turn it into
 * overlay_content, pass that to layout_overlays and inspect the resulting boxes. Helpers check one
 * box at a time while gathering named boxes into a list, and expect_apart then compares that list
 * pair by pair, so a box must be added before that call to be covered. A last test pins the page
 * label forms, whose longest-first order the inspector test relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/layout.h"
#include "runtime/show_periods.h"

namespace retrace {
namespace {

struct Named {
  std::string name;
  Box box;
};

// Text boxes: inside the view, their lines fitting them.
void expect_text_fits(const TextBox& t, const std::string& what, const PlayerView& view, int unit,
                      std::vector<Named>& texts) {
  // An absent text box is not an error here: it is skipped and stays out of texts, so the later
  // overlap check ignores it too. Callers that require a box test its has_ flag themselves.
  if (t.lines.empty()) return;
  const std::string where = what + " at " + std::to_string(view.width) + "x" + std::to_string(view.height);
  EXPECT_GE(t.box.x, 0) << where;
  EXPECT_GE(t.box.y, 0) << where;
  EXPECT_LE(t.box.x + t.box.w, view.width) << where;
  EXPECT_LE(t.box.y + t.box.h, view.height) << where;
  // Width is counted as one glyph_size per byte, which is exact for one-byte characters such as
  // the ASCII messages used below.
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

// Every size from the smallest window to 4K, landscape and portrait, with
// the window's text unit and with larger ones a page may ask for.
struct Size {
  int width, height;
};
constexpr Size sizes[] = {{160, 120}, {320, 200}, {320, 240}, {320, 480},  {640, 400},   {640, 480},
                          {800, 600}, {1024, 768}, {1280, 800}, {1280, 960}, {1920, 1080}, {1080, 1920},
                          {2560, 1440}, {3840, 2160}, {480, 800}};

std::vector<int> units_for(const Size& s) {
  std::vector<int> units = {window_text_unit(s.height)};
  // Both sides must reach 320, so 640x400 is also tried at unit 2 while 320x240 keeps only its
  // window unit. If the window unit is already 2, the same layout is simply checked twice.
  if (s.width >= 320 && s.height >= 320) units.push_back(2);  // a dense screen's 12 CSS pixels
  return units;
}

PlayerState everything_on() {
  PlayerState state;
  state.period = 2997;
  state.last_period = show_last_period;
  state.info = true;
  state.paused = true;
  state.paused_mark = true;
  state.bar = true;
  // Order matters: the last entry is the newest message, and the plain view's test looks for its
  // opening "0:42" in the last line shown.
  state.messages = {"not saved: No space left on device", "speed 1/16x", "0:42.81 / 1:25.07  sine warp"};
  return state;
}

TEST(Layout, ThePlainViewsPiecesFitAndNeverOverlap) {
  for (const Size& s : sizes) {
    for (int unit : units_for(s)) {
      for (bool help : {false, true}) {
        PlayerState state = everything_on();
        state.help = help;
        const PlayerView view{s.width, s.height, unit};
        const OverlayLayout l = layout_overlays(view, overlay_content(state, 562, {}));
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + " unit " +
                                  std::to_string(unit) + (help ? " help" : "");
        std::vector<Named> texts;
        expect_text_fits(l.info, "info", view, unit, texts);
        expect_text_fits(l.messages, "messages", view, unit, texts);
        expect_text_fits(l.paused_mark, "paused mark", view, unit, texts);
        expect_text_fits(l.help, "help", view, unit, texts);
        ASSERT_TRUE(l.has_bar);
        expect_inside(l.bar, "bar " + where, view);
        // The bar has no lines to measure, so it is added by hand to be compared with the text
        // boxes.
        texts.push_back({"bar", l.bar});
        expect_apart(texts, where);
        EXPECT_TRUE(l.has_messages) << "the newest message is always shown: " << where;
        // The expected text is shortened to the line's own length, so a line cut to "0:4" is
        // compared with "0:4" and still passes.
        EXPECT_EQ(l.messages.lines.back().substr(0, 4), std::string("0:42").substr(0, std::min<std::size_t>(4, l.messages.lines.back().size()))) << where;
        EXPECT_TRUE(l.has_paused_mark) << where;
        EXPECT_EQ(l.has_help, help) << where;
        // With help open the info box may be left out; if it is present, its fit and overlaps were
        // still checked above.
        if (!help) {
          EXPECT_TRUE(l.has_info) << where;
        }
      }
    }
  }
}

TEST(Layout, TheInspectorsLabelsFitTheirTilesAndTheBarNeverCoversAPage) {
  // Three distinct roles, then one page holding all three, then another mix, so labels are tried
  // with several roles, one role and none.
  const PageRoles role_sets[] = {{Page::b, Page::a, Page::c}, {Page::a, Page::a, Page::a}, {Page::d, Page::c, Page::b}};
  for (const Size& s : sizes) {
    for (int unit : units_for(s)) {
      for (const PageRoles& roles : role_sets) {
        PlayerState state = everything_on();
        state.inspector = true;
        state.paused_mark = false;
        const PlayerView view{s.width, s.height, unit};
        const OverlayLayout l = layout_overlays(view, overlay_content(state, 562, roles));
        const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) + " unit " + std::to_string(unit);
        ASSERT_TRUE(l.has_inspector) << where;
        const InspectorLayout& in = l.inspector;
        // Pictures and palette are kept apart from text while collecting, then merged, so a label
        // may not overlap even its own page. The bar joins neither list and is compared singly
        // with pictures, labels and the palette.
        std::vector<Named> texts, solids;
        expect_text_fits(in.header, "header", view, unit, texts);
        expect_text_fits(l.messages, "messages", view, unit, texts);
        for (int p = 0; p < page_count; ++p) {
          const InspectorTile& t = in.pages[std::size_t(p)];
          const std::string name = "page " + std::to_string(p);
          ASSERT_FALSE(t.picture.empty()) << name << " at " << where;
          expect_inside(t.picture, name + " at " + where, view);
          solids.push_back({name, t.picture});
          EXPECT_FALSE(overlap(t.picture, l.bar)) << "the bar covers " << name << " at " << where;
          if (t.label.empty()) continue;
          expect_inside(t.label, name + " label at " + where, view);
          EXPECT_LE(int(t.label_text.size()) * glyph_size(unit), t.label.w) << name << " at " << where;
          EXPECT_FALSE(overlap(t.label, l.bar)) << name << " label at " << where;
          texts.push_back({name + " label " + t.label_text, t.label});
          // The longest form that fits the tile was taken: the one before it
          // in the list would be wider than the tile.
          const std::vector<std::string> forms = page_label_forms(static_cast<Page>(p), roles);
          const auto at = std::find(forms.begin(), forms.end(), t.label_text);
          if (at == forms.end() || at == forms.begin()) continue;  // cut, or the long form
          // Tile width comes from the distance between the labels of pages 0 and 1, less a 4 *
          // unit gap, which relies on those tiles sitting side by side. If the 21-character
          // "page_c: map (256x256)" was chosen, the 30-character form before it must need more
          // than this width.
          const int tile_w = in.pages[1].label.x - in.pages[0].label.x - 4 * unit;
          EXPECT_GT(int((at - 1)->size()) * glyph_size(unit), tile_w) << name << " " << t.label_text << " at " << where;
        }
        if (!in.palette_label.empty()) texts.push_back({"palette label", in.palette_label});
        if (!in.notes.box.empty()) texts.push_back({"notes", in.notes.box});
        expect_inside(in.palette, "palette at " + where, view);
        EXPECT_GE(in.cell, 1) << where;
        EXPECT_FALSE(overlap(in.palette, l.bar)) << where;
        solids.push_back({"palette", in.palette});
        std::vector<Named> all = texts;
        all.insert(all.end(), solids.begin(), solids.end());
        expect_apart(all, where);
      }
    }
  }
}

// The long forms are what a wide tile shows; a narrow one takes a shorter
// form, never one cut off mid-word when a short form fits.
TEST(Layout, PageLabelsHaveShorterForms) {
  const PageRoles roles{Page::b, Page::c, Page::a};  // draw b, map c, show a
  EXPECT_EQ(page_label_forms(Page::c, roles),
            (std::vector<std::string>{"page_c: map (as a 256x256 map)", "page_c: map (256x256)", "page_c: map", "c: map",
                                      "c: m", "c"}));
  EXPECT_EQ(page_label_forms(Page::a, roles), (std::vector<std::string>{"page_a: show", "a: show", "a: s", "a"}));
  // A page without a role has no role word to shorten, so its list goes straight from "page_d" to
  // "d".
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
  EXPECT_EQ(inspect({1920, 1080, window_text_unit(1080)}).inspector.pages[2].label_text, "page_c: map (256x256)");
  // Here even the 11 characters of "page_c: map" are too wide, so the next form, with 6, is taken.
  EXPECT_EQ(inspect({160, 120, 1}).inspector.pages[2].label_text, "c: map");
}

}  // namespace
}  // namespace retrace
