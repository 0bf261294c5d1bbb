#pragma once
// The kitty graphics protocol's pictures as this program sends them: 24-bit
// RGB (f=24, opaque, exactly the pixels given), deflated (o=z, zlib's
// format) and in base64, cut into chunks of at most 4,096 characters, each
// its own APC string (ESC _ G keys ; payload ESC \). The first chunk carries
// the keys; every chunk carries q=2, since kitty reads the quiet key chunk by
// chunk: no reply comes to the input. The picture is placed at the cursor at
// its own size in pixels (no c or r: the terminal would scale it to those
// cells), and the cursor stays where it was (C=1), so that nothing scrolls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace retrace {

// Deletes every picture on the screen and frees its pixels (d=A).
inline constexpr std::string_view kitty_delete_all = "\x1b_Ga=d,d=A,q=2\x1b\\";
// The protocol's longest payload in one chunk.
inline constexpr std::size_t kitty_chunk_size = 4096;

class KittyEncoder {
 public:
  // Appends the sequences that transmit and place `rgb`, `width` x `height`
  // pixels of red, green and blue, rows top to bottom.
  void append_picture(const std::uint8_t* rgb, int width, int height, std::string& out);

 private:
  // Kept from picture to picture: a picture is megabytes at large scales.
  std::vector<std::uint8_t> deflated_;
  std::string base64_;
};

}  // namespace retrace
