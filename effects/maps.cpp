#include "effects/maps.h"

#include <algorithm>
#include <cmath>

#include "runtime/image_page.h"

namespace retrace {

void make_xor_map(ImagePage& page) {
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      int v = r ^ c;
      if (v == 0) v = 1;
      if (v == 255) v = 254;
      page.bytes[static_cast<std::size_t>(r * 256 + c)] = static_cast<std::uint8_t>(v);
    }
  }
}

void make_radial_map(ImagePage& page) {
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      const int q = (r - 128) * (r - 128) + (c - 128) * (c - 128);
      // The square root of an integer is never halfway between two integers,
      // so double precision rounds every entry as extended precision would.
      const long d = std::lrint(std::sqrt(static_cast<double>(q)));
      const int v = std::max(160 - static_cast<int>(std::min(d, 160L)), 1);
      page.bytes[static_cast<std::size_t>(r * 256 + c)] = static_cast<std::uint8_t>(v);
    }
  }
}

}  // namespace retrace
