#pragma once
// Which of the show's pictures each refresh of a display shows: the one
// presentation policy of every front end that shows the show on a screen of
// its own rate (the window, the page) and of the renders made at a video
// site's rate. Pure: no clock, no backend; the times are the caller's, in
// nanoseconds on one clock of its choosing.
//
// The show's timeline is the pictures in the order they came due, each shown
// until the next one is due: watching's periods on the 70 Hz grid, explore
// mode's at its play clock's speed, one picture while paused. A display
// shows a picture for a whole number of its refreshes, so at a rate that is
// no whole multiple of the timeline's some pictures stay on screen longer
// than others, or not at all (at 60 Hz one period in seven). The policies:
//   even:  where the refresh rate is within 0.5 % of a whole multiple of the
//          timeline's rate (70, 140, 210, 280 Hz for 70 periods a second),
//          or the timeline's within 0.5 % of a whole multiple of the
//          refresh rate (fast play), every picture for the same number of
//          refreshes: the refreshes are counted off against the pictures,
//          and only where the two clocks drift half a picture apart is one
//          refresh repeated or left out. Elsewhere, the picture due when the
//          refresh begins: every picture shown is exact.
//   blend: at a whole multiple as even; elsewhere the pictures that fall
//          within the refresh's interval, each weighted by the share of the
//          interval it covers, to be mixed in linear light
//          (looks/linear_blend.h).
//   free:  no refresh to wait for: each picture is presented when it is
//          due, and shown until the next (adaptive-sync displays).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace retrace {

enum class SyncMode : std::uint8_t { even, blend, free };

inline constexpr std::string_view sync_mode_names = "even, blend, free";
const char* sync_mode_name(SyncMode mode);
bool find_sync_mode(std::string_view name, SyncMode& mode);

// How near a rate must be to a whole multiple of another to count as one.
inline constexpr double whole_multiple_tolerance = 0.005;

// The whole multiple N >= 1 of `base_hz` that `hz` is within 0.5 % of, or 0.
int whole_multiple(double hz, double base_hz);

// How a refresh rate and a timeline's rate lock: N refreshes a picture
// (K = 1), or K >= 2 pictures a refresh (N = 1, fast play); both 0 where
// neither is within 0.5 % of a whole multiple of the other, or paused.
struct RateLock {
  int refreshes_per_picture = 0;
  int pictures_per_refresh = 0;
  bool locked() const { return refreshes_per_picture > 0; }
};
RateLock rate_lock(double refresh_hz, double timeline_rate);

// One picture of the timeline.
struct TimelineEntry {
  std::uint64_t id = 0;        // rising with every entry: one more for the next picture due
  std::uint32_t period = 0;    // the show's display period it shows
  std::int64_t due_ns = 0;     // when it came due; it lasts until the next one's
  bool playing = false;        // it came due by the clock, while the timeline played
};

// The pictures as the caller knows them, oldest first, their due times
// rising. The newest lasts until further notice.
struct PeriodTimeline {
  const TimelineEntry* entries = nullptr;
  std::size_t count = 0;
  // How many pictures come due a second while it plays (70 watching; in
  // explore mode 70, or fewer at slow speeds); 0 while it is paused.
  double rate = 0;
};

// The time one refresh shows its picture, on the timeline's clock (the
// display's time less whatever lead the caller draws ahead with).
struct RefreshInterval {
  std::int64_t begin_ns = 0;
  std::int64_t end_ns = 0;  // the next refresh's begin
};

struct RefreshShare {
  TimelineEntry entry;
  double weight = 0;
};

// At most this many pictures make one refresh: where more fall within it
// (fast play at a slow refresh), neighbours are merged into every few.
inline constexpr std::size_t max_refresh_shares = 8;

struct RefreshPlan {
  std::array<RefreshShare, max_refresh_shares> shares{};  // in timeline order; the weights sum to 1
  std::size_t count = 0;                                   // 0: the timeline is empty
  bool locked = false;  // a whole multiple: the refreshes are counted off against the pictures
  // The share that covers most of the refresh (the first of equal ones).
  const RefreshShare& main() const;
};

// What the policy carries from one refresh to the next: where its count of
// refreshes stands against the pictures while locked.
struct PolicyState {
  bool locked = false;
  int refreshes_per_picture = 0;  // N: the refresh rate is N times the timeline's
  int pictures_per_refresh = 0;   // K: the timeline's rate is K times the refresh rate (N = 1)
  std::int64_t position = 0;      // in 1/N of a picture: entry id * N + the refresh within it
  std::int64_t last_begin_ns = 0;
  std::uint64_t corrections = 0;  // refreshes repeated or left out to follow a drifting clock
};

// The plan for one refresh of a display of `refresh_hz`, the refreshes
// asked for in order. `state` starts default and is the caller's to keep.
// `free` gives the picture due at the interval's begin, as `even` does where
// no multiple holds.
RefreshPlan plan_refresh(SyncMode mode, const PeriodTimeline& timeline, const RefreshInterval& refresh,
                         double refresh_hz, PolicyState& state);

// Whether two plans show the same pictures with the same weights: the
// picture on screen can stay.
bool same_plan(const RefreshPlan& a, const RefreshPlan& b);

// How far before a refresh's begin the timeline is read for it, so that
// every picture it needs has come: nothing while paused or with `free`, or
// where `even` shows the picture due; otherwise a period for the show's (or
// the engine's) work, the refresh itself where the picture drawn now is
// shown at the next (`drawn_ahead`: presents that wait, animation frames),
// and the refresh's own length where it mixes.
std::int64_t refresh_lead_ns(SyncMode mode, double refresh_hz, double timeline_rate, bool drawn_ahead);

// The timeline's position at `t_ns`, in entry ids: the id of the entry due
// then and how far it is through it, as one number. An entry reaches the
// next one's id as the next one comes due, counted back from it at the
// timeline's rate (an entry that stood longer, as a paused picture or a late
// one, holds its id until then); the newest goes on at the rate, as does the
// time before the first. While paused, the id of the entry due.
double timeline_position(const PeriodTimeline& timeline, std::int64_t t_ns);

}  // namespace retrace
