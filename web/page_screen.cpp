#include "web/page_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "looks/linear_blend.h"
#include "platform/colours.h"

namespace retrace {

PageScreen::PageScreen() {
  // Animation frames come at the display's refresh: the meter measures it
  // from their timestamps, the display reporting no rate to the page.
  meter_.reset(0, true, 0);
}

void PageScreen::set_mode(SyncMode mode) {
  mode_ = mode;
  policy_ = PolicyState{};
  report_ = PresentationReport{};
}

void PageScreen::restart() {
  history_.clear();
  report_ = PresentationReport{};
  policy_ = PolicyState{};
  shown_ = RefreshPlan{};
  presented_ = false;
  last_begins_ns_ = INT64_MIN;
  rate_ = 70;
}

void PageScreen::add(const TimelineEntry& entry, const std::uint8_t* pixels, const std::uint8_t* dac) {
  TimelineEntry e = entry;
  if (const TimedPicture* newest = history_.newest(); newest != nullptr && e.id <= newest->entry.id)
    e.id = newest->entry.id + 1;
  history_.add(e, pixels, dac);
  report_.entry_due(e);
}

bool PageScreen::present(std::int64_t now_ns, bool refresh) {
  if (refresh) {
    // A frame after a long gap (a tab in the background) starts the fit
    // of the refresh times again.
    const bool consecutive = have_frame_ && static_cast<double>(now_ns - last_frame_ns_) < 4 * meter_.period_ns();
    meter_.presented(now_ns, consecutive);
    have_frame_ = true;
    last_frame_ns_ = now_ns;
    // With free, pictures are presented as they come due, not at the frames.
    if (mode_ == SyncMode::free) return false;
  }
  if (history_.size() == 0) return false;
  const double period = meter_.period_ns();
  const double hz = meter_.hz();
  // What an animation frame draws is shown from the next refresh on; a
  // present at once from now. Never before a present made already: a
  // frame's timestamp is when it began, which can be before a picture an
  // input made at once (a long task between), and the screen never goes
  // back to an older picture.
  const std::int64_t begins =
      std::max<std::int64_t>(refresh ? now_ns + std::llround(period) : now_ns, last_begins_ns_);
  last_begins_ns_ = begins;
  // At once, the newest picture due: nothing is drawn ahead of its time.
  const std::int64_t lead = refresh ? refresh_lead_ns(mode_, hz, rate_, true) : 0;
  const RefreshInterval interval{begins - lead, begins - lead + std::llround(period)};
  const RefreshPlan plan = plan_refresh(mode_, history_.timeline(rate_), interval, hz, policy_);
  const std::int64_t refreshes =
      mode_ == SyncMode::free || !presented_
          ? 1
          : std::max<std::int64_t>(1, std::llround(static_cast<double>(now_ns - last_present_ns_) / period));
  const bool drawn = shown_.count == 0 || !same_plan(plan, shown_);
  if (drawn) make_picture(plan);
  report_.presented(plan, now_ns, refreshes, drawn);
  presented_ = true;
  last_present_ns_ = now_ns;
  shown_ = plan;
  shown_interval_ = interval;
  return drawn;
}

void PageScreen::make_picture(const RefreshPlan& plan) {
  std::array<BlendPart, max_blend_parts> parts{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < plan.count && count < parts.size(); ++k)
    if (const TimedPicture* p = history_.find(plan.shares[k].entry.id))
      parts[count++] = BlendPart{p->pixels.data(), p->dac.data(), plan.shares[k].weight};
  if (count == 1) {
    // One picture: exactly its colours.
    convert_colour_table(parts[0].dac, rgba_layout, reinterpret_cast<std::uint8_t*>(colours_.data()));
    for (std::size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = colours_[parts[0].pixels[i]];
    border_ = colours_[0];
  } else if (count > 1) {
    border_ = blend_pictures(parts.data(), count, rgba_layout, reinterpret_cast<std::uint8_t*>(rgba_.data()));
  }
}

std::vector<std::vector<std::string>> PageScreen::report(std::int64_t now_ns) const {
  // How far into the timeline the display got: the refresh presented last
  // and those it stayed on screen for since.
  PresentationReport report = report_;
  const double period = meter_.period_ns();
  const std::int64_t on_screen =
      mode_ == SyncMode::free || !presented_
          ? 0
          : std::max<std::int64_t>(1, std::llround(static_cast<double>(now_ns - last_present_ns_) / period));
  report.finish(shown_interval_.begin_ns + 1 + std::llround(static_cast<double>(on_screen) * period));
  DisplayFinding display;
  display.hz = meter_.hz();
  display.measured = meter_.measured();
  display.samples = meter_.samples();
  display.waits = meter_.waits();
  display.corrections = policy_.corrections;
  return presentation_forms(mode_, display, report.summary());
}

std::string plan_json(const RefreshPlan& plan) {
  std::string j = "[";
  for (std::size_t k = 0; k < plan.count; ++k) {
    if (k) j += ',';
    j += '[';
    j += std::to_string(plan.shares[k].entry.period);
    j += ',';
    j += std::to_string(std::llround(plan.shares[k].weight * 1e9));
    j += ']';
  }
  return j + "]";
}

}  // namespace retrace
