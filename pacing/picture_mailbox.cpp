/*
 * Passes pictures between threads by copying them under one mutex; a running post number tells the
 * viewer whether it has the newest.
 */
#include "pacing/picture_mailbox.h"

#include <cstring>

namespace retrace {

void PictureMailbox::period_image(const PeriodImage& image) {
  std::lock_guard lock(mutex_);
  latest_.period = image.period;
  std::memcpy(latest_.pixels.data(), image.pixels, latest_.pixels.size());
  std::memcpy(latest_.dac.data(), image.dac, latest_.dac.size());
  ++posted_;
  wake_locked();
}

void PictureMailbox::wake() {
  std::lock_guard lock(mutex_);
  wake_locked();
}

void PictureMailbox::set_wake(Wake wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  wake_pending_ = false;
}

void PictureMailbox::wake_locked() {
  if (!wake_ || wake_pending_) return;
  // A false return leaves the flag clear, so the next post tries again.
  wake_pending_ = wake_();
}

bool PictureMailbox::take(MailboxPicture& out, std::uint64_t& seen, std::uint64_t* skipped) {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
  if (posted_ == seen) return false;
  out = latest_;
  // With posted_ 7 and seen 4, images 5 and 6 were replaced: 2 is added.
  if (skipped != nullptr) *skipped += posted_ - seen - 1;
  seen = posted_;
  return true;
}

}  // namespace retrace
