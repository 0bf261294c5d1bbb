// Text fitted to a number of columns: the longest declared form that fits,
// else the shortest cut with the mark; lines left out said so; words
// wrapped whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/text_fitting.h"

namespace retrace {
namespace {

TEST(TextFitting, TheLongestFormThatFitsElseTheShortestCutWithTheMark) {
  // Forms run from longest to shortest, 19, 12 and 4 characters.
  const TextForms forms = {"period  4300 / 5955", "period  4300", "4300"};
  struct Case {
    std::size_t columns;
    std::string shown;
  };
  // The widths sit on both sides of each form's length: 19 columns still take the whole text, 18
  // drop to the 12-character form. At 3 not even "4300" fits, so only the mark remains, and below
  // 3 nothing is shown.
  const Case cases[] = {{40, "period  4300 / 5955"}, {19, "period  4300 / 5955"}, {18, "period  4300"},
                        {12, "period  4300"},        {11, "4300"},               {4, "4300"},
                        {3, "..."},                  {2, ""},                    {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(fitted(forms, c.columns), c.shown) << c.columns << " columns";
  // Nine characters plus the three of the mark fill the 12 columns exactly.
  EXPECT_EQ(fitted({"turned solid in relief"}, 12), "turned so...");
  EXPECT_EQ(fitted({"sine warp"}, 8), "sine...") << "no space before the mark";
  EXPECT_EQ(fitted({}, 10), "");
}

TEST(TextFitting, LinesLeftOutAreSaidOnTheLastOneShown) {
  const std::vector<std::string> lines = {"one", "two", "three"};
  EXPECT_EQ(first_rows(lines, 3, 10), lines);
  // "two" fits with room to spare, so the mark follows after a space; "saved retrace" below is
  // over 10 columns and is cut to seven characters plus the mark.
  EXPECT_EQ(first_rows(lines, 2, 10), (std::vector<std::string>{"one", "two ..."}));
  EXPECT_EQ(first_rows({"saved retrace", "-4300.png"}, 1, 10), (std::vector<std::string>{"saved r..."}));
  EXPECT_TRUE(first_rows(lines, 0, 10).empty());
}

TEST(TextFitting, WrapKeepsWordsWholeAndCarriesOnlyThoseLongerThanALineOver) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::vector<std::string> lines;
  };
  // "levels 63 63" fills its 12 columns exactly. The 21-letter word splits 8, 8, 5, and "and"
  // starts a new line because "gword and" needs 9. Double spaces inside a line survive, and empty
  // text gives no lines.
  const Case cases[] = {
      {"", 10, {}},
      {"entry 254: levels 63 63 63", 12, {"entry 254:", "levels 63 63", "63"}},
      {"short", 10, {"short"}},
      {"averyveryverylongword and more", 8, {"averyver", "yverylon", "gword", "and more"}},
      {"period 2868  0:40.97", 20, {"period 2868  0:40.97"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, c.columns), c.lines) << c.text;
}

}  // namespace
}  // namespace retrace
