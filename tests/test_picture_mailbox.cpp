// The mailbox between the show's thread and the window's or the terminal's.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "pacing/picture_mailbox.h"

namespace retrace {
namespace {

struct Images {
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> table = std::vector<std::uint8_t>(dac_entries * 3);

  // Posts period `period`, its first and last pixel and last level marked.
  void post(PictureMailbox& mailbox, std::uint32_t period) {
    screen[0] = static_cast<std::uint8_t>(period);
    screen[63999] = static_cast<std::uint8_t>(period + 10);
    table[767] = static_cast<std::uint8_t>(period + 20);
    PeriodImage image;
    image.period = period;
    image.pixels = screen.data();
    image.dac = table.data();
    mailbox.period_image(image);
  }
};

TEST(PictureMailbox, HandsOverOnlyTheLatestImageOnce) {
  PictureMailbox mailbox;
  MailboxPicture picture;
  std::uint64_t seen = 0, skipped = 0;
  EXPECT_FALSE(mailbox.take(picture, seen, &skipped)) << "nothing posted yet";

  Images images;
  for (std::uint32_t period : {1, 2, 3}) images.post(mailbox, period);  // three before anyone looks
  images.screen[0] = 99;  // the show's screen moves on; the posted copy must not
  ASSERT_TRUE(mailbox.take(picture, seen, &skipped));
  EXPECT_EQ(picture.period, 3u);
  EXPECT_EQ(picture.pixels[0], 3);
  EXPECT_EQ(picture.pixels[63999], 13);
  EXPECT_EQ(picture.dac[767], 23);
  EXPECT_EQ(skipped, 2u) << "periods 1 and 2 were replaced untaken";
  EXPECT_FALSE(mailbox.take(picture, seen, &skipped)) << "the same image twice";

  images.post(mailbox, 4);
  ASSERT_TRUE(mailbox.take(picture, seen));
  EXPECT_EQ(picture.period, 4u);
  EXPECT_EQ(skipped, 2u) << "nothing replaced since";
}

// One wake is on its way until the viewer takes: it then takes the newest
// whatever came meanwhile. A wake that did not go out does not count, and a
// wake taken away is never called again.
TEST(PictureMailbox, WakesOnceUntilTakenAndNeverAfterItsWakeIsGone) {
  int wakes = 0;
  bool delivered = true;
  PictureMailbox mailbox([&] {
    ++wakes;
    return delivered;
  });
  Images images;
  MailboxPicture picture;
  std::uint64_t seen = 0;

  images.post(mailbox, 1);
  images.post(mailbox, 2);
  mailbox.wake();
  EXPECT_EQ(wakes, 1);
  ASSERT_TRUE(mailbox.take(picture, seen));
  EXPECT_EQ(picture.period, 2u);

  mailbox.wake();  // the show ended: a wake without an image
  EXPECT_EQ(wakes, 2);
  EXPECT_FALSE(mailbox.take(picture, seen));

  delivered = false;  // e.g. the viewer's event queue is full
  images.post(mailbox, 3);
  images.post(mailbox, 4);
  EXPECT_EQ(wakes, 4) << "an undelivered wake is tried again";

  mailbox.set_wake(nullptr);
  images.post(mailbox, 5);
  mailbox.wake();
  EXPECT_EQ(wakes, 4);
  ASSERT_TRUE(mailbox.take(picture, seen));
  EXPECT_EQ(picture.period, 5u);
}

// The show's thread posts while the viewer's takes: every picture taken is
// one posted whole (its marks agree), in order, and every posted picture is
// either taken or counted as skipped.
TEST(PictureMailbox, PicturesCrossBetweenThreadsWholeAndInOrder) {
  constexpr std::uint32_t periods = 2000;
  PictureMailbox mailbox;
  std::thread show([&] {
    Images images;
    for (std::uint32_t period = 1; period <= periods; ++period) images.post(mailbox, period);
  });
  MailboxPicture picture;
  std::uint64_t seen = 0, skipped = 0, taken = 0;
  std::uint32_t last = 0;
  bool whole = true, ordered = true;
  while (last < periods) {
    if (!mailbox.take(picture, seen, &skipped)) {
      std::this_thread::yield();
      continue;
    }
    ++taken;
    ordered = ordered && picture.period > last;
    last = picture.period;
    whole = whole && picture.pixels[0] == static_cast<std::uint8_t>(last) &&
            picture.pixels[63999] == static_cast<std::uint8_t>(last + 10) &&
            picture.dac[767] == static_cast<std::uint8_t>(last + 20);
  }
  show.join();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(ordered);
  EXPECT_EQ(seen, periods);
  EXPECT_EQ(taken + skipped, periods);
}

}  // namespace
}  // namespace retrace
