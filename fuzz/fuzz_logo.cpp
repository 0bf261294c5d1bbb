// draw_logo with any code stream: it must write only inside the page (the
// sanitizers see anything else), read nothing past the stream, and leave
// the page the same size and every byte it did not write as it was.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/logo.h"
#include "runtime/image_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace retrace;
  // An exactly sized copy, so that a read past the end is a reported overflow.
  const std::vector<std::uint8_t> codes(data, data + size);
  auto page = std::make_unique<ImagePage>();
  page->bytes.fill(7);
  draw_logo(*page, std::span<const std::uint8_t>(codes.data(), codes.size()));
  // Only the logo's colours (0, the ink 100, the start colour 255 and their
  // XOR with the ink) can appear besides what was there.
  for (std::uint8_t v : page->bytes)
    if (v != 7 && v != 0 && v != 100 && v != 255 && v != (255 ^ 100)) std::abort();
  return 0;
}
