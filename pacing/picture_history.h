#pragma once
// The newest pictures a front end has been handed, each with its place on
// the timeline, for the presentation policy to choose from and the blend to
// mix: a ring allocated once, so nothing is allocated while the show plays.

#include <array>
#include <cstdint>
#include <vector>

#include "pacing/presentation_policy.h"
#include "platform/vga_display.h"

namespace retrace {

struct TimedPicture {
  TimelineEntry entry;
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::uint8_t, dac_entries * 3> dac{};
};

class PictureHistory {
 public:
  // Enough for the longest lead and interval a refresh is planned over: at
  // 24 Hz two refreshes and a period, at 4x play, 14 pictures.
  static constexpr std::size_t capacity = 24;

  // Adds a picture; its entry's id must be above the newest's. The oldest
  // goes when the ring is full.
  void add(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac);
  void clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const TimedPicture* find(std::uint64_t id) const;
  const TimedPicture* newest() const { return count_ == 0 ? nullptr : &at(count_ - 1); }
  // The pictures as a timeline of `rate` pictures a second (0: paused);
  // valid until the next add.
  PeriodTimeline timeline(double rate) const;

 private:
  const TimedPicture& at(std::size_t k) const { return slots_[(first_ + k) % capacity]; }
  std::vector<TimedPicture> slots_ = std::vector<TimedPicture>(capacity);
  std::size_t first_ = 0, count_ = 0;
  mutable std::array<TimelineEntry, capacity> entries_{};
};

}  // namespace retrace
