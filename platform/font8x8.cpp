#include "platform/font8x8.h"

namespace retrace {

// Placeholder until the glyphs are drawn: every code blank.
const std::array<std::uint8_t, 1024> font8x8{};

}  // namespace retrace
