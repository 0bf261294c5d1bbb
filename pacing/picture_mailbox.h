#pragma once
// The period images, handed from the show's thread to the thread that shows
// them (the window's or the terminal's). The newest few are kept: a viewer
// that shows the newest takes only that, one that times its pictures to the
// display (the window) takes every one it has not seen; either way the show
// never waits for its viewer, and a slow viewer skips pictures instead of
// falling behind.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/vga_display.h"

namespace retrace {

struct MailboxPicture {
  std::uint32_t period = 0;
  std::int64_t due_ns = 0;  // when the period began, on the steady clock (ns since its epoch)
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::uint8_t, dac_entries * 3> dac{};
};

class PictureMailbox : public PeriodSink {
 public:
  // Wakes the viewer; true when the wake is on its way. Called under the
  // mailbox's lock, so that once set_wake has replaced it, it is never called
  // again (its target may be gone), and only when no wake is on its way since
  // the last take: the viewer takes whatever is newest when it wakes.
  using Wake = std::function<bool()>;
  // How many of the newest pictures are kept for take_each.
  static constexpr std::size_t kept = 8;

  PictureMailbox() = default;
  explicit PictureMailbox(Wake wake) : wake_(std::move(wake)) {}

  // Show thread: stores a copy, due at `due_ns`, and wakes the viewer.
  void post(const PeriodImage& image, std::int64_t due_ns);
  // The same, due now.
  void period_image(const PeriodImage& image) override;
  // Any thread: wakes the viewer without a new image (the show has ended).
  void wake();
  // Any thread: what wakes the viewer from now on (empty: nothing).
  void set_wake(Wake wake);
  // Viewer's thread: copies out the latest image if it is newer than the one
  // numbered `seen`, and updates `seen`; `skipped`, when given, grows by the
  // images that were replaced before anyone took them.
  bool take(MailboxPicture& out, std::uint64_t& seen, std::uint64_t* skipped = nullptr);
  // Viewer's thread: hands `each` every kept image newer than `seen`, oldest
  // first, under the mailbox's lock (so it should only copy); as take.
  std::size_t take_each(const std::function<void(const MailboxPicture&)>& each, std::uint64_t& seen,
                        std::uint64_t* skipped = nullptr);

 private:
  void wake_locked();
  MailboxPicture& slot(std::uint64_t number) { return ring_[(number - 1) % kept]; }
  std::mutex mutex_;
  Wake wake_;
  std::vector<MailboxPicture> ring_ = std::vector<MailboxPicture>(kept);  // image n (from 1) in slot (n - 1) % kept
  std::uint64_t posted_ = 0;   // number of the latest image, 0: none yet
  bool wake_pending_ = false;  // a wake is on its way and no take has answered it
};

}  // namespace retrace
