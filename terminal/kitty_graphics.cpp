#include "terminal/kitty_graphics.h"

#include <nettle/base64.h>
#include <zlib.h>

#include <algorithm>

namespace retrace {

namespace {

// zlib's levels 1-3 take one fast path, 4-9 a slower one that takes twice
// the time or more; at 3 a picture four times the show's size is a fifth to
// two fifths smaller than at 1 in the same 5 ms of one core, where 6 takes
// 10-13 ms (bench/bench_terminal_pictures.cpp).
constexpr int deflate_level = 3;

}  // namespace

void KittyEncoder::append_picture(const std::uint8_t* rgb, int width, int height, std::string& out) {
  const auto size = static_cast<uLong>(width) * static_cast<uLong>(height) * 3;
  uLongf deflated_size = compressBound(size);
  deflated_.resize(deflated_size);
  if (compress2(deflated_.data(), &deflated_size, rgb, size, deflate_level) != Z_OK) return;
  base64_.resize(BASE64_ENCODE_RAW_LENGTH(deflated_size));
  base64_encode_raw(base64_.data(), deflated_size, deflated_.data());

  const std::string keys = "a=T,f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height) + ",C=1,q=2";
  for (std::size_t at = 0; at < base64_.size(); at += kitty_chunk_size) {
    const std::size_t length = std::min(kitty_chunk_size, base64_.size() - at);
    const bool last = at + length == base64_.size();
    out += "\x1b_G";
    if (at == 0)
      out += keys + ",";
    else
      out += "q=2,";
    out += last ? "m=0;" : "m=1;";
    out.append(base64_, at, length);
    out += "\x1b\\";
  }
}

}  // namespace retrace
