// The terminal's input decoder on any bytes, split anywhere: it must never
// read outside them, and decoding them whole or split must give the same
// events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  retrace::InputDecoder whole, parts;
  std::vector<retrace::TermEvent> a, b;
  whole.feed(bytes, a);
  whole.flush(a);
  parts.feed(bytes.substr(0, split), b);
  parts.feed(bytes.substr(std::min(split, bytes.size())), b);
  parts.flush(b);
  retrace::TermReplies replies;
  for (const retrace::TermEvent& e : a) retrace::take_reply(e, replies);
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].character != b[i].character) std::abort();
  return 0;
}
