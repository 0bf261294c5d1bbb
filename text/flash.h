#pragma once
// The flash message overlay: one of four messages drawn centred in text row 23
// in colour 255, faded in by rewriting palette entry 255 with rising greys,
// held for a pseudo-random number of frames, then replaced by a pseudo-randomly
// chosen one. flash_frame (runtime/steps.h) is its per-frame entry.

#include <cstdint>

namespace retrace {

struct Show;
struct TextState;

// The second character of message 3 is the digit zero.
inline constexpr char flash_messages[] =
    "BOom TTSSss$"
    "TSss Tss Boom$"
    "Vote For Uuuus$"
    "M0VE YOUR ASS$";

// flash_frame without the centring: draws at the current flash_position, then
// advances the fade or the pause.
void flash_frame_at_position(Show& show);

// Palette entry text_colour becomes the grey flash_level - 1.
void set_grey_entry(Show& show);

// Returns the next pseudo-random value and advances random_state.
std::uint32_t random_next(TextState& text);

}  // namespace retrace
