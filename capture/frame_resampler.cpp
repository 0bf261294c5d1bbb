#include "capture/frame_resampler.h"

#include "looks/linear_blend.h"
#include "platform/retrace_grid.h"

namespace retrace {

FrameResampler::FrameResampler(FrameWriter& writer, SyncMode mode, FrameRate rate, std::uint32_t first,
                               std::uint32_t last)
    : writer_(writer), mode_(mode), rate_(rate), first_(first), last_(last) {}

std::uint32_t FrameResampler::frame_count(FrameRate rate, std::uint32_t periods) {
  const std::uint64_t scaled = std::uint64_t{periods} * rate.num;
  const std::uint64_t per = std::uint64_t{retraces_per_second} * rate.den;
  return static_cast<std::uint32_t>((scaled + per - 1) / per);
}

std::int64_t FrameResampler::frame_begin_ns(std::uint32_t k) const {
  // Whole nanoseconds rounded down, as the grid's deadlines are: a frame
  // that begins exactly with a period begins at that period's nanosecond.
  return static_cast<std::int64_t>(std::uint64_t{k} * ns_per_second * rate_.den / rate_.num);
}

bool FrameResampler::add(const PeriodImage& image) {
  const std::uint32_t index = image.period - first_;
  history_.add(TimelineEntry{index, image.period, retrace_deadline_ns(index), true}, image.pixels, image.dac);
  ++periods_;
  // A frame is settled once a period begins at or after its end (blend), or
  // after its beginning (even): no later period falls within it.
  const std::int64_t due = retrace_deadline_ns(index);
  const std::uint32_t total = frame_count(rate_, last_ - first_ + 1);
  while (next_frame_ < total) {
    const std::int64_t settled_by = mode_ == SyncMode::blend ? frame_begin_ns(next_frame_ + 1) : frame_begin_ns(next_frame_) + 1;
    if (settled_by > due) break;
    if (!write(next_frame_)) return false;
  }
  return true;
}

bool FrameResampler::finish() {
  const std::uint32_t total = frame_count(rate_, periods_);
  while (next_frame_ < total)
    if (!write(next_frame_)) return false;
  return true;
}

bool FrameResampler::write(std::uint32_t k) {
  const std::int64_t begin = frame_begin_ns(k);
  const RefreshInterval interval{begin, frame_begin_ns(k + 1)};
  const RefreshPlan plan = plan_refresh(mode_, history_.timeline(retraces_per_second), interval, rate_.hz(), policy_);
  ++next_frame_;
  RateFrame frame;
  frame.number = k;
  if (mode_ == SyncMode::blend) {
    BlendPart parts[max_refresh_shares];
    std::size_t count = 0;
    for (std::size_t i = 0; i < plan.count; ++i)
      if (const TimedPicture* p = history_.find(plan.shares[i].entry.id))
        parts[count++] = BlendPart{p->pixels.data(), p->dac.data(), plan.shares[i].weight};
    blend_pictures(parts, count, bgra_layout, mixed_.data());
    frame.mixed = mixed_.data();
    return writer_.write_frame(frame);
  }
  const TimedPicture* p = history_.find(plan.main().entry.id);
  PeriodImage image;
  image.period = p->entry.period;
  image.pixels = p->pixels.data();
  image.dac = p->dac.data();
  image.dac_version = ++dac_version_;  // no version kept: the writer takes its colours afresh
  frame.exact = &image;
  return writer_.write_frame(frame);
}

}  // namespace retrace
