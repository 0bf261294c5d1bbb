#pragma once
// The display state every backend shares: screen memory, the colour table of
// 6-bit levels with its auto-advancing write index, the keyboard buffer, and
// the rule that turns the show's presents and retraces into one image per
// display period. Backends differ only in how they pace retraces and what
// they do with each period's image.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/colours.h"
#include "platform/period_timer.h"
#include "platform/platform.h"

namespace retrace {

inline constexpr int dac_entries = 256;

// One display period's image: screen memory and the colour table as they
// stood at the period's first present, or at its end if it had none.
struct PeriodImage {
  std::uint32_t period = 0;
  const std::uint8_t* pixels = nullptr;  // 64,000 palette indices, row-major
  const std::uint8_t* dac = nullptr;     // 256 entries x red, green, blue, 6-bit levels
  std::uint32_t dac_version = 0;         // changes whenever any level changes
};

// Receives each period's image, in period order. The pointers are valid only
// during the call.
class PeriodSink {
 public:
  virtual ~PeriodSink() = default;
  virtual void period_image(const PeriodImage& image) = 0;
};

// The display's device state: everything the show can change or see through
// the platform, as one plain value that can be copied away and put back.
struct DisplayState {
  std::array<std::uint8_t, 64000> screen{};
  std::array<std::uint8_t, dac_entries * 3> dac{};
  std::uint32_t dac_version = 0;  // changes whenever any level changes
  std::uint8_t dac_index = 0;
  std::uint8_t dac_channel = 0;
  std::uint8_t mode = 3;
  bool picture_ended = false;  // mode 3 was set: nothing more is shown
  std::uint32_t period = 0;
  bool delivered = false;       // this period's image has gone to the sink
  bool terminated = false;
  std::uint32_t pending_keys = 0;  // key presses in the keyboard buffer
  std::uint32_t next_key = 0;      // the first scheduled key press not yet in the buffer
};

class VgaDisplay : public Platform {
 public:
  explicit VgaDisplay(PeriodSink* sink = nullptr) : sink_(sink) {}

  void set_video_mode(std::uint8_t mode) override;
  void load_bios_font(std::uint8_t (&glyphs)[1024]) override;
  void dac_select(std::uint8_t index) override;
  void dac_write(std::uint8_t level) override;
  void wait_retrace() override;
  void present(const ImagePage& page) override;
  bool poll_key() override;
  void terminate() override;

  // A key press that enters the keyboard buffer at the very start of period
  // `period` (0: at program start). Call before the show starts, or during it
  // for a later period.
  void schedule_key(std::uint32_t period);
  // A key press now (from the backend's own input, any thread that owns it).
  void press_key() { arrived_keys_.fetch_add(1); }

  // Ends the show as soon as it can: from now on every poll finds a key,
  // retraces no longer wait and no more images are delivered. Used when the
  // output has failed or the user interrupts; the show then runs to its next
  // poll in a few microseconds and leaves through its normal exit path.
  void request_stop() { stopping_ = true; }
  bool stopping() const { return stopping_.load(); }

  // The device state, to copy away and put back (the seek engine). Putting
  // it back keeps the key schedule, the sink and the timer.
  const DisplayState& state() const { return state_; }
  void restore(const DisplayState& state) { state_ = state; }

  std::uint32_t period() const { return state_.period; }
  bool terminated() const { return state_.terminated; }
  std::uint8_t video_mode() const { return state_.mode; }
  const std::uint8_t* screen() const { return state_.screen.data(); }
  const std::uint8_t* dac() const { return state_.dac.data(); }

  // Times each period's work for --stats (null: no timing, no clock reads).
  // The timer outlives the show's run.
  void set_timer(PeriodTimer* timer) { timer_ = timer; }

 protected:
  // Paces one retrace: the window waits for the next 70 Hz deadline, the
  // headless backend returns at once.
  virtual void pace_retrace() {}

 private:
  void deliver();
  void begin_period();

  PeriodSink* sink_;
  DisplayState state_;
  std::atomic<bool> stopping_{false};            // may be set from a signal handler
  std::atomic<std::uint32_t> arrived_keys_{0};  // key presses from the backend's input
  PeriodTimer* timer_ = nullptr;
  std::vector<std::uint32_t> key_periods_;  // sorted
};

}  // namespace retrace
