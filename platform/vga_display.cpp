#include "platform/vga_display.h"

#include <algorithm>
#include <cstring>

#include "platform/font8x8.h"
#include "runtime/image_page.h"

namespace retrace {

void VgaDisplay::set_video_mode(std::uint8_t mode) {
  mode_ = mode;
  if (mode == 3) picture_ended_ = true;
  if (mode == 0x13) {
    screen_.fill(0);
    // The adapter's default palette. Only entry 0 (black) is ever seen in
    // this show, so the rest is left black too rather than reproduced.
    dac_.fill(0);
    ++dac_version_;
    dac_index_ = 0;
    dac_channel_ = 0;
  }
}

void VgaDisplay::load_bios_font(std::uint8_t (&glyphs)[1024]) {
  std::copy(font8x8.begin(), font8x8.end(), glyphs);
}

void VgaDisplay::dac_select(std::uint8_t index) {
  dac_index_ = index;
  dac_channel_ = 0;
}

void VgaDisplay::dac_write(std::uint8_t level) {
  std::uint8_t& stored = dac_[dac_index_ * 3 + dac_channel_];
  const std::uint8_t six_bits = level & 63;
  if (stored != six_bits) {
    stored = six_bits;
    ++dac_version_;
  }
  if (++dac_channel_ == 3) {
    dac_channel_ = 0;
    dac_index_ = static_cast<std::uint8_t>(dac_index_ + 1);  // 255 wraps to 0
  }
}

void VgaDisplay::deliver() {
  delivered_ = true;
  if (sink_ == nullptr || stopping() || picture_ended_) return;
  PeriodImage image;
  image.period = period_;
  image.pixels = screen_.data();
  image.dac = dac_.data();
  image.dac_version = dac_version_;
  sink_->period_image(image);
}

void VgaDisplay::wait_retrace() {
  if (period_ < timed_periods) {
    const auto work = std::chrono::steady_clock::now() - period_start_;
    timing_[period_].work_ns = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(work).count(), UINT32_MAX));
    timing_[period_].polls = polls_;
  }
  if (!delivered_) deliver();  // a period without a present shows its end
  if (!stopping()) pace_retrace();
  period_start_ = std::chrono::steady_clock::now();
  ++period_;
  begin_period();
}

void VgaDisplay::begin_period() {
  delivered_ = false;
  while (next_key_ < key_periods_.size() && key_periods_[next_key_] <= period_) {
    ++next_key_;
    press_key();
  }
}

void VgaDisplay::present(const ImagePage& page) {
  std::memcpy(screen_.data(), page.data(), screen_.size());
  if (!delivered_) deliver();
}

bool VgaDisplay::poll_key() {
  ++polls_;
  const bool pending = pending_keys_.exchange(0) != 0;
  return pending || stopping();
}

void VgaDisplay::terminate() { terminated_ = true; }

void VgaDisplay::schedule_key(std::uint32_t period) {
  if (period <= period_ && period_ == 0 && !delivered_) {
    press_key();  // period 0 begins at program start
    return;
  }
  key_periods_.insert(std::upper_bound(key_periods_.begin() + static_cast<std::ptrdiff_t>(next_key_),
                                       key_periods_.end(), period),
                      period);
}

}  // namespace retrace
