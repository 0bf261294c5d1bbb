/*
 * Numbers pictures from 1 as they are posted, and a viewer finds what it has missed by comparing
 * its `seen` with the latest number.
 */
#include "pacing/picture_mailbox.h"

#include <chrono>
#include <cstring>

namespace retrace {

void PictureMailbox::post(const PeriodImage& image, std::int64_t due_ns) {
  std::lock_guard lock(mutex_);
  MailboxPicture& next = slot(posted_ + 1);
  next.period = image.period;
  next.due_ns = due_ns;
  std::memcpy(next.pixels.data(), image.pixels, next.pixels.size());
  std::memcpy(next.dac.data(), image.dac, next.dac.size());
  ++posted_;
  wake_locked();
}

void PictureMailbox::period_image(const PeriodImage& image) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  post(image, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void PictureMailbox::wake() {
  std::lock_guard lock(mutex_);
  wake_locked();
}

void PictureMailbox::set_wake(Wake wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  // A wake sent through the old function may never be answered, and a flag left set would silence
  // the new one.
  wake_pending_ = false;
}

void PictureMailbox::wake_locked() {
  if (!wake_ || wake_pending_) return;
  // A wake that returns false leaves the flag clear, so the next post tries again.
  wake_pending_ = wake_();
}

bool PictureMailbox::take(MailboxPicture& out, std::uint64_t& seen, std::uint64_t* skipped) {
  std::lock_guard lock(mutex_);
  // Cleared even when nothing is new, or later posts would wake nobody.
  wake_pending_ = false;
  if (posted_ == seen) return false;
  out = slot(posted_);
  if (skipped != nullptr) *skipped += posted_ - seen - 1;
  seen = posted_;
  return true;
}

std::size_t PictureMailbox::take_each(const std::function<void(const MailboxPicture&)>& each, std::uint64_t& seen,
                                      std::uint64_t* skipped) {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
  if (posted_ == seen) return 0;
  // With `seen` 2 and 12 posted, first is 5: two are skipped and eight handed over.
  const std::uint64_t first = posted_ - seen > kept ? posted_ - kept + 1 : seen + 1;
  if (skipped != nullptr) *skipped += first - seen - 1;
  for (std::uint64_t n = first; n <= posted_; ++n) each(slot(n));
  const std::size_t taken = static_cast<std::size_t>(posted_ - first + 1);
  seen = posted_;
  return taken;
}

}  // namespace retrace
