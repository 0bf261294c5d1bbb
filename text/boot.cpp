#include "text/boot.h"

#include <algorithm>
#include <iterator>

#include "runtime/show.h"
#include "runtime/steps.h"
#include "runtime/timeline.h"
#include "text/flash.h"
#include "text/glyph_text.h"

namespace retrace {

namespace {

constexpr std::uint8_t text_white = 254;
constexpr std::uint8_t first_byte_code = 0x80;

void present(Show& show) { show.platform.present(show.show_page()); }

void print_boot_string(Show& show, std::uint8_t n) { print_string(show, nth_string(boot_strings, n)); }

void set_flash_column(TextState& text, std::uint8_t column) {
  text.flash_position = static_cast<std::uint16_t>((text.flash_position & 0xFF00) | column);
}

}  // namespace

void boot_wait_30(Show& show) { wait_frames(show, 30); }

void boot_wait_80(Show& show) { wait_frames(show, 80); }

// Does nothing itself: run_boot_sequence returns when it meets this action.
void boot_end(Show&) {}

void boot_newline(Show& show) { cursor_newline(show); }

void boot_virus_scan(Show& show) {
  for (int dot = 0; dot < 8; ++dot) {
    print_char(show, '.');
    wait_frames(show, 80);
    present(show);
  }
  cursor_newline(show);
  print_boot_string(show, 21);
  // No present: the script loop's next one shows the warning.
  wait_frames(show, 80);
}

void boot_sound_test(Show& show) {
  for (int frame = 0; frame < 40; ++frame) {
    clear_bottom_band(show);
    flash_frame(show);
    wait_frames(show, 2);
    present(show);
  }
  // The overlay moved the cursor: back to after "Testing sound ".
  cursor_at(show, position_word(9, 14));
  wait_frames(show, 4);
  clear_bottom_band(show);  // gone at the script loop's next present
}

void boot_surround_test(Show& show) {
  TextState& text = show.work.text;
  set_flash_column(text, 0);
  for (int frame = 0; frame < 28; ++frame) {
    clear_bottom_band(show);
    flash_frame_at_position(show);
    set_flash_column(text, static_cast<std::uint8_t>((text.flash_position & 0xFF) + 1));
    wait_frames(show, 4);
    present(show);
  }
  // Back to after "Testing surround ".
  cursor_at(show, position_word(10, 17));
  wait_frames(show, 4);
  clear_bottom_band(show);
}

void boot_decrunch(Show& show) {
  std::uint32_t kilobytes = 0;
  do {
    print_number(show, kilobytes);
    print_boot_string(show, 20);  // " Kb"
    wait_frames(show, 3);
    present(show);
    clear_text_line(show);
    print_boot_string(show, 17);  // "decrunching ", cursor at column 12
    kilobytes += decrunch_step;
  } while (kilobytes < decrunch_limit);
  print_boot_string(show, 19);  // "CRC error", replacing the last value
}

void run_boot_sequence(Show& show) {
  TextState& text = show.work.text;
  ShowProgress& at = show.progress;
  if (at.boot_next == 0) {
    std::uint8_t font[1024];
    show.platform.load_bios_font(font);
    std::copy(std::begin(font), std::end(font), text.glyph_table.begin());
    show.platform.set_video_mode(0x13);
    // text_colour 254 and flash_level 64 still stand: entry 254 becomes white.
    set_grey_entry(show);
    text.flash_level = 16;  // where the overlay's first fade starts
  }

  // The script position lives in show.progress, so that the loop can be left
  // at a seam between two script bytes and entered again there.
  for (;;) {
    // Present first: whatever the previous byte drew is shown at once.
    present(show);
    const std::uint8_t byte = boot_script[at.boot_next++];
    if (byte < first_byte_code) {
      print_nth_string(show, boot_strings, byte);
    } else {
      const BootAction action = boot_code_table[(byte - first_byte_code) >> 1];
      action(show);
      if (action == boot_end) {
        at.phase = ShowProgress::Phase::timeline;
        return;
      }
      text.text_colour = text_white;
    }
    if (show.pause_at_seams) return;
  }
}

}  // namespace retrace
