/*
 * Keeps the newest pictures in a fixed ring, reusing the oldest slot once it is full.
 */
#include "pacing/picture_history.h"

#include <cstring>

namespace retrace {

void PictureHistory::add(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac) {
  if (count_ == capacity) {
    first_ = (first_ + 1) % capacity;
    --count_;
  }
  TimedPicture& slot = slots_[(first_ + count_) % capacity];
  ++count_;
  slot.entry = entry;
  std::memcpy(slot.pixels.data(), pixels, slot.pixels.size());
  std::memcpy(slot.dac.data(), dac, slot.dac.size());
}

const TimedPicture* PictureHistory::find(std::uint64_t id) const {
  for (std::size_t k = count_; k-- > 0;)
    if (at(k).entry.id == id) return &at(k);
  return nullptr;
}

PeriodTimeline PictureHistory::timeline(double rate) const {
  // Unrolls the ring oldest first, since a timeline needs contiguous entries; each call overwrites
  // the array that earlier results point to.
  for (std::size_t k = 0; k < count_; ++k) entries_[k] = at(k).entry;
  return PeriodTimeline{entries_.data(), count_, rate};
}

}  // namespace retrace
