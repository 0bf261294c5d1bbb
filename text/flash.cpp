/*
 * Draws the current message every frame, then either brightens its palette entry or counts down a
 * pause. All progress lives in the shared TextState, so each call advances the cycle by one frame.
 * The text colour must be set before the grey is written, because it also selects the palette
 * entry.
 */
#include "text/flash.h"

#include "runtime/show.h"
#include "runtime/steps.h"
#include "text/glyph_text.h"

namespace retrace {

namespace {

constexpr std::uint8_t flash_colour = 255;
constexpr std::uint8_t first_fade_level = 16;
constexpr std::uint8_t fade_step = 8;

}  // namespace

std::uint32_t random_next(TextState& text) {
  text.random_state = static_cast<std::uint32_t>(text.random_state + 0x87654321u);
  const std::uint32_t result = text.random_state;
  // The state keeps the sum rotated left by one, while the caller gets it unrotated.
  text.random_state = static_cast<std::uint32_t>(result << 1 | result >> 31);
  return result;
}

void set_grey_entry(Show& show) {
  const TextState& text = show.work.text;
  const auto grey = static_cast<std::uint8_t>(text.flash_level - 1);
  show.platform.dac_select(text.text_colour);
  show.platform.dac_write(grey);
  show.platform.dac_write(grey);
  show.platform.dac_write(grey);
}

void flash_frame_at_position(Show& show) {
  TextState& text = show.work.text;
  cursor_at(show, text.flash_position);
  text.text_colour = flash_colour;
  print_nth_string(show, flash_messages, text.flash_index);

  if (text.flash_pause != 0) {
    // A pause frame writes no palette entry. Its last frame picks the next
    // message and pause; the message itself changes from the next frame on.
    if (--text.flash_pause == 0) {
      const std::uint32_t r = random_next(text);
      text.flash_index = static_cast<std::uint8_t>(r & 3);
      // Odd, 1 to 15: a zero would skip the pause and write grey 255 from level 0.
      text.flash_pause_next = static_cast<std::uint8_t>(((r >> 8) & 15) | 1);
      text.flash_level = first_fade_level;
    }
    return;
  }
  set_grey_entry(show);
  // From 16, six frames write greys 15 to 55; then 56 + 8 wraps to 0.
  text.flash_level = static_cast<std::uint8_t>((text.flash_level + fade_step) & 63);
  if (text.flash_level == 0) text.flash_pause = text.flash_pause_next;  // fade complete
}

void flash_frame(Show& show) {
  // Recentred each frame because the index may have changed: 11 characters give column (39 - 11)
  // >> 1 = 14.
  centre_column(show, flash_messages, show.work.text.flash_index);
  flash_frame_at_position(show);
}

}  // namespace retrace
