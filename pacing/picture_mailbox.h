#pragma once
// The latest period image, handed from the show's thread to the thread that
// shows it (the window's or the terminal's). Only the newest counts: one not
// taken yet is replaced, so the show never waits for its viewer, and a slow
// viewer skips pictures instead of falling behind.

#include <array>
#include <cstdint>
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
  // Wakes the viewer; true when the wake is on its way. Called under the
  // mailbox's lock, so that once set_wake has replaced it, it is never called
  // again (its target may be gone), and only when no wake is on its way since
  // the last take: the viewer takes whatever is newest when it wakes.
  using Wake = std::function<bool()>;

  PictureMailbox() = default;
  explicit PictureMailbox(Wake wake) : wake_(std::move(wake)) {}

  // Show thread: stores a copy and wakes the viewer.
  void period_image(const PeriodImage& image) override;
  // Any thread: wakes the viewer without a new image (the show has ended).
  void wake();
  // Any thread: what wakes the viewer from now on (empty: nothing).
  void set_wake(Wake wake);
  // Viewer's thread: copies out the latest image if it is newer than the one
  // numbered `seen`, and updates `seen`; `skipped`, when given, grows by the
  // images that were replaced before anyone took them.
  bool take(MailboxPicture& out, std::uint64_t& seen, std::uint64_t* skipped = nullptr);

 private:
  void wake_locked();
  std::mutex mutex_;
  Wake wake_;
  MailboxPicture latest_;
  std::uint64_t posted_ = 0;   // number of the latest image, 0: none yet
  bool wake_pending_ = false;  // a wake is on its way and no take has answered it
};

}  // namespace retrace
