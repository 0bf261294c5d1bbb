#pragma once
// What the page's canvas shows at each of the browser's animation frames,
// for watching and explore mode alike: the pictures handed in with their
// place on the show's timeline, the display's refresh measured from the
// frames' timestamps (pacing/refresh_meter.h), the presentation policy
// choosing the picture or the mix of pictures each refresh shows
// (pacing/presentation_policy.h, looks/linear_blend.h), and the report of
// what the display showed (pacing/presentation_report.h), as the window
// keeps them. Plain C++ with no browser in it: times are the page's, in
// nanoseconds; the page's exports are web/screen_exports.cpp.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pacing/picture_history.h"
#include "pacing/presentation_policy.h"
#include "pacing/presentation_report.h"
#include "pacing/refresh_meter.h"

namespace retrace {

class PageScreen {
 public:
  PageScreen();

  // The policy; the count of refreshes against the pictures starts again.
  void set_mode(SyncMode mode);
  SyncMode mode() const { return mode_; }

  // A new play or explore session: no pictures, a fresh report. The
  // display's measured refresh stays.
  void restart();

  // A picture that came due: `entry.id` one more than the last for the next
  // picture (a gap is pictures never handed in).
  void add(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac);
  // How many pictures come due a second while the timeline plays; 0 paused.
  void set_rate(double rate) { rate_ = rate; }

  // A present at `now_ns`. `refresh`: an animation frame whose timestamp
  // is `now_ns`, the refresh the drawing is shown after; otherwise a
  // present at once (a change while paused, a seek, `free`), which the
  // meter does not take. Returns whether the picture to show changed
  // (rgba(), border()).
  bool present(std::int64_t now_ns, bool refresh);

  // The picture to show: 320x200 RGBA, and colour 0 (the border) as an
  // RGBA word; exact, or the mix of the plan's pictures.
  const std::uint8_t* rgba() const { return reinterpret_cast<const std::uint8_t*>(rgba_.data()); }
  std::uint32_t border() const { return border_; }
  // What the last present showed.
  const RefreshPlan& shown() const { return shown_; }
  bool has_picture() const { return shown_.count > 0; }

  // The report as --stats gives it, up to `now_ns` (the report itself goes
  // on): one line each, with its shorter forms (presentation_forms).
  std::vector<std::vector<std::string>> report(std::int64_t now_ns) const;
  const RefreshMeter& meter() const { return meter_; }

 private:
  void make_picture(const RefreshPlan& plan);

  SyncMode mode_ = SyncMode::even;
  PictureHistory history_;
  RefreshMeter meter_;
  PolicyState policy_;
  PresentationReport report_;
  double rate_ = 70;
  RefreshPlan shown_;
  RefreshInterval shown_interval_;
  bool have_frame_ = false;  // an animation frame has come
  std::int64_t last_frame_ns_ = 0;
  bool presented_ = false;
  std::int64_t last_present_ns_ = 0;
  std::int64_t last_begins_ns_ = INT64_MIN;  // where the last present's refresh began
  std::array<std::uint32_t, 64000> rgba_{};
  std::array<std::uint32_t, 256> colours_{};
  std::uint32_t border_ = 0xff000000;
};

// A plan as the page reads it: [[period, weight], ...] in JSON, each weight
// in billionths (no floating-point formatting in the page's program).
std::string plan_json(const RefreshPlan& plan);

// The page's one screen (web/screen_exports.cpp).
PageScreen& page_screen();

}  // namespace retrace
