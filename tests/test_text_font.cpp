/*
 * Checks the 8x8 font table as data: codes 33 to 126 must be inked, distinct and, bar the
 * underscore, clear of the right column.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/font8x8.h"

namespace retrace {
namespace {

// Row 0 ends up in the top byte, so one comparison covers all 64 pixels.
std::uint64_t glyph(int code) {
  std::uint64_t bits = 0;
  for (int r = 0; r < 8; ++r) bits = bits << 8 | font8x8[code * 8 + r];
  return bits;
}

TEST(Font8x8, EveryPrintableCodeHasInkOfItsOwn) {
  EXPECT_EQ(glyph(' '), 0u);
  std::map<std::uint64_t, int> seen;
  for (int code = 33; code < 127; ++code) {
    EXPECT_NE(glyph(code), 0u) << "code " << code << " is blank";
    // emplace keeps an existing entry, so on a clash it->second is the earlier code.
    const auto [it, fresh] = seen.emplace(glyph(code), code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " look the same";
  }
}

TEST(Font8x8, LettersAndDigitsLeaveTheRightColumnAsTheGapToTheNext) {
  for (int code = 33; code < 127; ++code) {
    if (code == '_') continue;  // the underscore joins up
    for (int r = 0; r < 8; ++r) EXPECT_EQ(font8x8[code * 8 + r] & 1, 0) << "code " << code << " row " << r;
  }
}

}  // namespace
}  // namespace retrace
