#pragma once
// The platform: the only services the show takes from the machine it runs on.
// On the PC these were the BIOS, the VGA adapter and DOS; here every backend
// (window, headless, browser) provides them over the display state of
// platform/vga_display.h. The show calls nothing else.

#include <cstdint>

namespace retrace {

struct ImagePage;

class Platform {
 public:
  virtual ~Platform() = default;

  // Called by the boot sequence (0x13) and leave_program (3). Mode 0x13 clears
  // screen memory and loads the default palette, whose entry 0 is black;
  // mode 3 ends the picture: nothing is shown after it.
  virtual void set_video_mode(std::uint8_t mode) = 0;

  // Called once by the boot sequence, which copies the result into its glyph
  // table: the 8x8 font of codes 0-127, glyph g in bytes 8g..8g+7, one byte
  // per row from the top, bit 7 the leftmost pixel.
  virtual void load_bios_font(std::uint8_t (&glyphs)[1024]) = 0;

  // Called by upload_palette and the flash overlay's grey entry: selects the
  // colour table entry that the next dac_write sets, starting at red.
  virtual void dac_select(std::uint8_t index) = 0;

  // Sets one 6-bit level (only the low 6 bits count) of the selected entry,
  // red, green, blue in turn; after blue the index moves on to the next entry.
  // A change shows at once on every pixel of that entry.
  virtual void dac_write(std::uint8_t level) = 0;

  // Called by the frame tail and every wait: returns at the end of the next
  // vertical retrace, 70 per second. It ends the current display period.
  virtual void wait_retrace() = 0;

  // Called by the frame tail, the boot sequence and the emboss pass: copies
  // positions 0..63,999 of the page to screen memory. Waits for nothing.
  virtual void present(const ImagePage& page) = 0;

  // Called once per timeline frame, after its present: reports whether a key
  // press is pending and discards every pending one, as one step.
  virtual bool poll_key() = 0;

  // Called by leave_program after mode 3: the program ends normally.
  virtual void terminate() = 0;
};

}  // namespace retrace
