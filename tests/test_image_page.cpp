/*
 * Checks that an image page is one run of 65536 bytes under a 16-bit position, so rows of 256 and
 * rows of 320 reach the same memory.
 */
#include <gtest/gtest.h>

#include "runtime/image_page.h"

namespace retrace {
namespace {

TEST(ImagePage, MapViewAndPictureViewShareBytes) {
  ImagePage page;
  // Map row 1, column 0 is picture row 0, column 256.
  page[static_cast<std::uint16_t>(1 * 256 + 0)] = 7;
  EXPECT_EQ(page[static_cast<std::uint16_t>(0 * 320 + 256)], 7);
}

TEST(ImagePage, FillFromTheMiddleWrapsAndCoversEveryByteOnce) {
  ImagePage page;
  for (std::uint32_t start : {0u, 1u, 40000u, 65535u}) {
    // Cleared before each start, or the 9s of the pass before would hide a gap.
    page.bytes.fill(0);
    fill_wrapping(page, static_cast<std::uint16_t>(start), 65536, 9);
    for (std::uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(page.bytes[i], 9) << "start " << start << " at " << i;
  }
  page.bytes.fill(0);
  fill_wrapping(page, 65530, 10, 1);  // 65530..65535, then 0..3
  EXPECT_EQ(page.bytes[65529], 0);
  EXPECT_EQ(page.bytes[65530], 1);
  EXPECT_EQ(page.bytes[3], 1);
  EXPECT_EQ(page.bytes[4], 0);
}

}  // namespace
}  // namespace retrace
