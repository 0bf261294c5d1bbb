/*
 * Turns palette writes, presents and retrace waits into at most one image per period for the sink.
 * A period's first present delivers at once; failing that, wait_retrace delivers what the screen
 * holds before it paces the retrace, advances the period and admits the keys due in it.
 */
#include "platform/vga_display.h"

#include <algorithm>
#include <cstring>

#include "platform/font8x8.h"
#include "runtime/image_page.h"

namespace retrace {

void VgaDisplay::set_video_mode(std::uint8_t mode) {
  state_.mode = mode;
  if (mode == 3) state_.picture_ended = true;
  if (mode == 0x13) {
    state_.screen.fill(0);
    // The adapter's default palette. Only entry 0 (black) is ever seen in
    // this show, so the rest is left black too rather than reproduced.
    state_.dac.fill(0);
    ++state_.dac_version;
    state_.dac_index = 0;
    state_.dac_channel = 0;
  }
}

void VgaDisplay::load_bios_font(std::uint8_t (&glyphs)[1024]) {
  std::copy(font8x8.begin(), font8x8.end(), glyphs);
}

void VgaDisplay::dac_select(std::uint8_t index) {
  state_.dac_index = index;
  state_.dac_channel = 0;
}

// After dac_select(5), three writes fill dac[15] to dac[17] and the fourth goes to dac[18].
// Rewriting an equal level leaves dac_version alone.
void VgaDisplay::dac_write(std::uint8_t level) {
  std::uint8_t& stored = state_.dac[state_.dac_index * 3 + state_.dac_channel];
  const std::uint8_t six_bits = level & 63;
  if (stored != six_bits) {
    stored = six_bits;
    ++state_.dac_version;
  }
  if (++state_.dac_channel == 3) {
    state_.dac_channel = 0;
    state_.dac_index = static_cast<std::uint8_t>(state_.dac_index + 1);  // 255 wraps to 0
  }
}

void VgaDisplay::deliver() {
  // Set even when nothing is sent, so a period makes one attempt only.
  state_.delivered = true;
  if (sink_ == nullptr || stopping() || state_.picture_ended) return;
  PeriodImage image;
  image.period = state_.period;
  image.pixels = state_.screen.data();
  image.dac = state_.dac.data();
  image.dac_version = state_.dac_version;
  sink_->period_image(image);
}

void VgaDisplay::wait_retrace() {
  if (timer_ != nullptr) timer_->work_done(state_.period);
  if (!state_.delivered) deliver();  // a period without a present shows its end
  if (!stopping()) pace_retrace();
  if (timer_ != nullptr) timer_->period_begins();
  // Advanced after delivery, so the image carries the number of the period that is ending.
  ++state_.period;
  begin_period();
}

void VgaDisplay::begin_period() {
  state_.delivered = false;
  while (state_.next_key < key_periods_.size() && key_periods_[state_.next_key] <= state_.period) {
    ++state_.next_key;
    ++state_.pending_keys;
  }
}

void VgaDisplay::present(const ImagePage& page) {
  std::memcpy(state_.screen.data(), page.data(), state_.screen.size());
  if (!state_.delivered) deliver();
}

bool VgaDisplay::poll_key() {
  // The exchange reads and clears in one step: a press arriving from another thread meanwhile is
  // kept for the next poll.
  const bool pending = state_.pending_keys + arrived_keys_.exchange(0) != 0;
  state_.pending_keys = 0;
  return pending || stopping();
}

void VgaDisplay::terminate() { state_.terminated = true; }

void VgaDisplay::schedule_key(std::uint32_t period) {
  if (period <= state_.period && state_.period == 0 && !state_.delivered) {
    ++state_.pending_keys;  // period 0 begins at program start
    return;
  }
  // Searching from next_key leaves consumed entries in place: with {3, 8} and next_key 1, adding 5
  // gives {3, 5, 8} and 5 comes next.
  key_periods_.insert(std::upper_bound(key_periods_.begin() + static_cast<std::ptrdiff_t>(state_.next_key),
                                       key_periods_.end(), period),
                      period);
}

}  // namespace retrace
