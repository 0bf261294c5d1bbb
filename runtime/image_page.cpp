/*
 * Fills a page in two runs, split where positions wrap.
 */
#include "runtime/image_page.h"

#include <algorithm>

namespace retrace {

void fill_wrapping(ImagePage& page, std::uint16_t start, std::uint32_t count, std::uint8_t value) {
  count = std::min<std::uint32_t>(count, page_size);
  // Start 65,530 with count 10 puts 6 bytes at the end and 4 at the beginning.
  const std::uint32_t first = std::min<std::uint32_t>(count, page_size - start);
  std::fill_n(page.data() + start, first, value);
  std::fill_n(page.data(), count - first, value);
}

}  // namespace retrace
