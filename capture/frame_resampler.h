#pragma once
// A render at a rate of its own (--fps): the frames a display of that rate
// shows of the periods, made with the window's own presentation policy
// (pacing/presentation_policy.h) over the 70 Hz grid. Frame k begins k / rate
// after period A, the first of the range: under even it is the period on
// screen then, A + floor(k x 70 / rate), exactly; under blend the periods
// within [k / rate, (k + 1) / rate), mixed in linear light
// (looks/linear_blend.h) and given to the writer as RGB, as is every frame
// of a blended render, so that a PNG sequence is all of one kind.

#include <cstdint>
#include <vector>

#include "capture/frame_writer.h"
#include "pacing/picture_history.h"
#include "pacing/presentation_policy.h"
#include "run/options.h"

namespace retrace {

class FrameResampler {
 public:
  // Periods first..last at `rate` frames a second, `mode` even or blend.
  FrameResampler(FrameWriter& writer, SyncMode mode, FrameRate rate, std::uint32_t first, std::uint32_t last);

  // The next period of the range, in order: writes every frame that no later
  // period can change. False when the writer failed.
  bool add(const PeriodImage& image);
  // After the last period that came (the range's, or an earlier one where
  // the show ended first): the frames up to its end, the last period held
  // where a frame reaches past it.
  bool finish();

  // The frames the whole range makes: its time at the rate, rounded up.
  static std::uint32_t frame_count(FrameRate rate, std::uint32_t periods);
  std::uint32_t written() const { return next_frame_; }

 private:
  // When frame k begins, in ns after the range's first period.
  std::int64_t frame_begin_ns(std::uint32_t k) const;
  bool write(std::uint32_t k);

  FrameWriter& writer_;
  SyncMode mode_;
  FrameRate rate_;
  std::uint32_t first_, last_;
  PictureHistory history_;
  PolicyState policy_;
  std::uint32_t next_frame_ = 0;
  std::uint32_t periods_ = 0;  // taken so far
  std::uint32_t dac_version_ = 0;
  std::vector<std::uint8_t> mixed_ = std::vector<std::uint8_t>(64000 * 4);
};

}  // namespace retrace
