// The player's overlays as text in the terminal's cells: the boxes' lines
// on whole cells in order, the rest of the picture left as it was, the
// timeline bar on the bottom lines with its text and the shown period's
// marker, and the help in pages.
#include <gtest/gtest.h>

#include <string>

#include "terminal/text_overlays.h"

namespace retrace {
namespace {

constexpr Rgb picture_colour{9, 8, 7};

CellGrid picture_grid(int cols, int rows) {
  return CellGrid{cols, rows, std::vector<Cell>(static_cast<std::size_t>(cols * rows), Cell{picture_colour, picture_colour})};
}

std::string row_text(const CellGrid& grid, int row) {
  std::string text;
  for (int col = 0; col < grid.cols; ++col) {
    const char32_t c = grid.at(col, row).text;
    text += c == 0 ? '.' : c < 0x80 ? static_cast<char>(c) : '#';
  }
  return text;
}

TEST(TextOverlays, TheInfoBoxsLinesAreTextOnWholeCellsInOrder) {
  CellGrid grid = picture_grid(100, 30);
  OverlayContent content;
  content.info = {{"period  2700 / 5955"}, {"time    0:38.57 / 1:25.07"}};
  PlayerState state;
  state.info = true;
  const OverlayLayout layout = layout_overlays(cell_player_view(100, 30), content);
  ASSERT_TRUE(layout.has_info);
  draw_text_overlays(layout, state, grid);
  int first = -1;
  for (int row = 0; row < grid.rows && first < 0; ++row)
    if (row_text(grid, row).find("period  2700 / 5955") != std::string::npos) first = row;
  ASSERT_GE(first, 0) << "the first line is nowhere";
  EXPECT_NE(row_text(grid, first + 1).find("time    0:38.57 / 1:25.07"), std::string::npos) << "the second line";
  EXPECT_EQ(row_text(grid, first + 1).find("time"), row_text(grid, first).find("period")) << "both from one column";
  // Far from the box the picture is as it was.
  EXPECT_EQ(grid.at(99, 29), (Cell{picture_colour, picture_colour}));
}

// The bar on the bottom two lines: its text where the shown period is on
// the first (where the window draws it too, from the track's start), the
// track with the marker on the last; the line above is the picture's.
TEST(TextOverlays, TheBarIsOnTheBottomLinesWithItsTextAndTheMarkerAtTheShownPeriod) {
  struct Case {
    std::uint32_t period;
    std::string text;
  };
  const Case cases[] = {{0, "0:00.00  0  boot screen"}, {2978, "0:42.54  2978  sine warp"}, {5955, "1:25.07  5955  closing logo"}};
  for (const Case& c : cases) {
    CellGrid grid = picture_grid(160, 50);
    PlayerState state;
    state.bar = true;
    state.period = c.period;
    state.last_period = 5955;
    const OverlayLayout layout = layout_overlays(cell_player_view(160, 50), overlay_content(state, 0, {}));
    ASSERT_TRUE(layout.has_bar);
    draw_text_overlays(layout, state, grid);
    // The track runs from the second cell to the last but one: the marker's
    // cell is the period's share of its 1,264 pixels, 8 to a cell.
    const int marker = (8 + static_cast<int>(c.period * 1264 / 5955)) / 8;
    EXPECT_EQ(grid.at(std::min(marker, 158), 49).text, U'\u25CF') << "period " << c.period;
    EXPECT_EQ(row_text(grid, 48).substr(1, c.text.size() + 1), c.text + " ") << "period " << c.period;
    for (int col = 0; col < 160; ++col) EXPECT_EQ(grid.at(col, 47), (Cell{picture_colour, picture_colour}));
  }
}

// At 80x25 the help takes two pages, as the window's does where it does not
// fit: every key is on one of them, and each page's last line says which
// it is and that h turns it.
TEST(TextOverlays, TheHelpPagesAt80x25WithEveryKeyOnAPage) {
  const PlayerView view = cell_player_view(80, 25);
  const int pages = help_page_count(view);
  ASSERT_EQ(pages, 2) << "31 lines and more do not fit 25 rows";
  std::string all = "\n";
  for (int page = 0; page < pages; ++page) {
    CellGrid grid = picture_grid(80, 25);
    PlayerState state;
    state.help = true;
    state.help_page = page;
    state.last_period = 5955;
    const OverlayLayout layout = layout_overlays(view, overlay_content(state, 0, {}));
    ASSERT_TRUE(layout.has_help);
    draw_text_overlays(layout, state, grid);
    int sign = -1;
    for (int row = 0; row < grid.rows; ++row) {
      all += row_text(grid, row) + "\n";
      if (row_text(grid, row).find("page " + std::to_string(page + 1) + "/2, h: ") != std::string::npos) sign = row;
    }
    EXPECT_GE(sign, 0) << "page " << page + 1 << " does not say which it is";
  }
  for (const HelpLine& h : help_lines())
    EXPECT_NE(all.find("\n" + h.keys + "  "), std::string::npos) << h.keys << " is on no page";
}

}  // namespace
}  // namespace retrace
