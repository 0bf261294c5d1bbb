// The half-block cells as escape sequences: what a first picture writes,
// that an unchanged one writes nothing, and, read back by a small model of a
// terminal, that what is written turns the screen into the new grid.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/block_writer.h"

namespace retrace {
namespace {

// The part of a terminal the writer relies on: the cursor (CUP, CUF), the
// 24-bit SGR colours, printing a character (a space or the upper half block)
// and moving right.
struct ModelScreen {
  int cols, rows;
  std::vector<Cell> cells;
  ModelScreen(int c, int r) : cols(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}

  // Each run starts at the top-left cell with colours random_grid cannot make (its blue is 7,
  // these have 3 and 6), so a cell printed before its colours are set fails the comparison. A
  // failed ASSERT leaves only this function; the calling test still compares the cells.
  void run(const std::string& bytes) {
    int x = 0, y = 0;
    Rgb fg{1, 2, 3}, bg{4, 5, 6};  // whatever was in force
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\x1b') {
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (!(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        const std::string params = bytes.substr(i + 2, end - i - 2);
        std::vector<int> p;
        std::size_t s = 0;
        // An empty parameter counts as 0, and the loop also runs at s == size: "2;3" gives {2, 3},
        // an empty string gives {0}.
        while (s <= params.size()) {
          const std::size_t e = std::min(params.find(';', s), params.size());
          p.push_back(e > s ? std::stoi(params.substr(s, e - s)) : 0);
          s = e + 1;
        }
        switch (bytes[end]) {
          case 'H': y = p.at(0) - 1, x = p.at(1) - 1; break;
          case 'C': x += std::max(p.at(0), 1); break;
          case 'm':
            // One sequence may set both colours: 38;2;255;10;0;48;2;0;0;9 is ten values, taken in
            // two rounds of five. Anything else, a reset included, fails.
            for (std::size_t k = 0; k < p.size();) {
              ASSERT_TRUE((p[k] == 38 || p[k] == 48) && p.at(k + 1) == 2) << params;
              Rgb c{static_cast<std::uint8_t>(p.at(k + 2)), static_cast<std::uint8_t>(p.at(k + 3)),
                    static_cast<std::uint8_t>(p.at(k + 4))};
              (p[k] == 38 ? fg : bg) = c;
              k += 5;
            }
            break;
          default: FAIL() << "unexpected sequence " << bytes[end];
        }
        i = end + 1;
        continue;
      }
      // The model does not wrap: after the last column x equals cols, and the writer has to move
      // the cursor before it prints again.
      ASSERT_TRUE(x >= 0 && x < cols && y >= 0 && y < rows) << "print outside the screen at " << x << "," << y;
      Cell& cell = cells[static_cast<std::size_t>(y * cols + x)];
      if (bytes[i] == ' ') {
        // A space shows only the background, so both halves of the cell take it.
        cell = Cell{bg, bg};
        i += 1;
      } else {
        ASSERT_EQ(bytes.compare(i, 3, upper_half_block), 0);
        cell = Cell{fg, bg};
        i += 3;
      }
      ++x;
    }
  }
};

// Few colours make equal halves and equal neighbours frequent: 3 colours give the values 0, 40 and
// 80. Up to 7 fit in a byte (6 * 40 = 240).
CellGrid random_grid(int cols, int rows, std::mt19937& random, int colours) {
  CellGrid g{cols, rows, std::vector<Cell>(static_cast<std::size_t>(cols * rows))};
  auto colour = [&] {
    const auto v = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours) * 40);
    return Rgb{v, static_cast<std::uint8_t>(255 - v), 7};
  };
  // Braces evaluate left to right, so a seed gives the same grid under any compiler.
  for (Cell& c : g.cells) c = Cell{colour(), colour()};
  return g;
}

TEST(WriteCells, AFirstPictureDrawsEveryCell) {
  std::mt19937 random(1);
  const CellGrid next = random_grid(20, 6, random, 4);
  std::string out;
  write_cells(CellGrid{}, next, 0, 0, out);
  // The model starts at the top-left cell by itself, so its picture would not show that this first
  // move was left out.
  ASSERT_EQ(out.rfind("\x1b[1;1H", 0), 0u) << "starts at the top-left cell";
  ModelScreen screen(20, 6);
  screen.run(out);
  EXPECT_EQ(screen.cells, next.cells);
}

TEST(WriteCells, AnUnchangedPictureWritesNothing) {
  std::mt19937 random(2);
  const CellGrid grid = random_grid(30, 10, random, 5);
  std::string out;
  write_cells(grid, grid, 0, 0, out);
  EXPECT_EQ(out, "");
}

TEST(WriteCells, OneChangedCellIsOnePositionOneColourAndOneBlock) {
  CellGrid shown{4, 3, std::vector<Cell>(12, Cell{{0, 0, 0}, {0, 0, 0}})};
  CellGrid next = shown;
  next.cells[1 * 4 + 2] = Cell{{255, 10, 0}, {0, 0, 9}};
  std::string out;
  write_cells(shown, next, 0, 0, out);
  EXPECT_EQ(out, "\x1b[2;3H\x1b[38;2;255;10;0;48;2;0;0;9m\xE2\x96\x80");
  // The same at an offset on the screen.
  out.clear();
  // The offsets are columns, then rows: row 1 + 7 and column 2 + 5, counted from 1, give 9;8.
  write_cells(shown, next, 5, 7, out);
  EXPECT_EQ(out, "\x1b[9;8H\x1b[38;2;255;10;0;48;2;0;0;9m\xE2\x96\x80");
}

TEST(WriteCells, APlainCellIsASpaceInItsBackground) {
  CellGrid shown{3, 1, std::vector<Cell>(3, Cell{{0, 0, 0}, {0, 0, 0}})};
  CellGrid next = shown;
  next.cells[0] = next.cells[1] = Cell{{9, 9, 9}, {9, 9, 9}};
  std::string out;
  write_cells(shown, next, 0, 0, out);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[48;2;9;9;9m  ");
}

TEST(WriteCells, SkipsUnchangedCellsOnARowByMovingRight) {
  CellGrid shown{10, 1, std::vector<Cell>(10, Cell{{0, 0, 0}, {0, 0, 0}})};
  CellGrid next = shown;
  next.cells[1] = next.cells[2] = next.cells[6] = Cell{{1, 1, 1}, {1, 1, 1}};
  std::string out;
  write_cells(shown, next, 0, 0, out);
  // After cells 1 and 2 the cursor stands in column 3; three to the right is cell 6, and the
  // background is still in force.
  EXPECT_EQ(out, "\x1b[1;2H\x1b[48;2;1;1;1m  \x1b[3C ");
}

TEST(WriteCells, TurnsAnyScreenIntoTheNextGrid) {
  std::mt19937 random(3);
  for (int round = 0; round < 50; ++round) {
    const int cols = 1 + static_cast<int>(random() % 40), rows = 1 + static_cast<int>(random() % 12);
    const CellGrid shown = random_grid(cols, rows, random, 3);
    CellGrid next = shown;
    // Change a random share of the cells, in runs and alone.
    const CellGrid other = random_grid(cols, rows, random, 3);
    // A percentage from 0 to 99; at 0 no cell changes.
    const unsigned share = random() % 100;
    for (std::size_t i = 0; i < next.cells.size(); ++i)
      if (random() % 100 < share) next.cells[i] = other.cells[i];
    ModelScreen screen(cols, rows);
    // Starting from the old grid, a changed cell that the writer passes over keeps its old colours
    // and fails the comparison.
    screen.cells = shown.cells;
    std::string out;
    write_cells(shown, next, 0, 0, out);
    screen.run(out);
    ASSERT_EQ(screen.cells, next.cells) << "round " << round;
  }
}

}  // namespace
}  // namespace retrace
