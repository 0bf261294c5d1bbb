#pragma once
// The latest period image, handed from the show's thread to the terminal's.
// Only the newest counts: one the terminal has not taken yet is replaced,
// so the show never waits for the terminal, and a slow terminal skips
// pictures instead of falling behind.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/vga_display.h"

namespace retrace {

struct MailboxPicture {
  std::uint32_t period = 0;
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::uint8_t, dac_entries * 3> dac{};
};

class PictureMailbox : public PeriodSink {
 public:
  // `wake` is called (on the show's thread) after each new image.
  explicit PictureMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

  void period_image(const PeriodImage& image) override {
    {
      std::lock_guard lock(mutex_);
      latest_.period = image.period;
      std::memcpy(latest_.pixels.data(), image.pixels, latest_.pixels.size());
      std::memcpy(latest_.dac.data(), image.dac, latest_.dac.size());
      ++posted_;
    }
    wake_();
  }

  // Copies out the latest image if it is newer than the one numbered `seen`,
  // and updates `seen`; `skipped` grows by the images that were replaced
  // before anyone took them.
  bool take(MailboxPicture& out, std::uint64_t& seen, std::uint64_t& skipped) {
    std::lock_guard lock(mutex_);
    if (posted_ == seen) return false;
    out = latest_;
    skipped += posted_ - seen - 1;
    seen = posted_;
    return true;
  }

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  MailboxPicture latest_;
  std::uint64_t posted_ = 0;
};

}  // namespace retrace
