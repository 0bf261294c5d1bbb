// The text routines with any strings, positions, numbers and colours: every
// write must land in the draw page (the other pages stay as they were and the
// sanitizers see anything outside the show), and strings are read only up to
// their terminators.
//
// Input: a sequence of operations, each an opcode byte and its arguments.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/headless.h"
#include "platform/font8x8.h"
#include "runtime/show.h"
#include "text/glyph_text.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t dword() { return word() | static_cast<std::uint32_t>(word()) << 16; }
  // A string list of up to 40 bytes of any value, closed by enough
  // terminators that any string number (0..255) stays inside it.
  std::vector<char> list() {
    std::vector<char> text;
    for (std::uint8_t n = byte() % 41; n > 0; --n) text.push_back(static_cast<char>(byte()));
    text.insert(text.end(), 257, retrace::string_end);
    return text;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace retrace;
  HeadlessDisplay display;
  auto show = std::make_unique<Show>(display);
  std::copy(font8x8.begin(), font8x8.end(), show->work.text.glyph_table.begin());
  show->page_b.bytes.fill(1);
  show->page_c.bytes.fill(2);
  show->page_d.bytes.fill(3);
  Reader in{data, size};
  for (int op = 0; op < 64 && in.size > 0; ++op) {
    switch (in.byte() % 10) {
      case 0: print_char(*show, in.byte()); break;
      case 1: print_string(*show, in.list().data()); break;
      case 2: print_number(*show, in.dword()); break;
      case 3: {
        const std::vector<char> list = in.list();
        print_nth_string(*show, list.data(), in.byte());
        break;
      }
      case 4: {
        const std::vector<char> list = in.list();
        centre_column(*show, list.data(), in.byte());
        break;
      }
      case 5: cursor_at(*show, in.word()); break;
      case 6: cursor_newline(*show); break;
      case 7: cursor_line_start(*show); break;
      case 8: clear_text_line(*show); break;
      case 9: show->work.text.text_colour = in.byte(); break;
    }
  }
  for (int i = 0; i < page_size; ++i)
    if (show->page_b.bytes[i] != 1 || show->page_c.bytes[i] != 2 || show->page_d.bytes[i] != 3) std::abort();
  return 0;
}
