/*
 * Checks what a render leaves on disk and how it ends: the byte layout of the raw stream, partial
 * writes, and failures from a full device, a size limit, a missing directory, a signal, a closed
 * pipe or a bad command line. Most tests render in-process through run_retrace, with hooks to act
 * at a chosen period; those that need a limit, a pipe or the real command line go through
 * run_shell. The failure tests mostly share one pattern: a private TempDir, the exit status, the
 * message on standard error, then the directory's names to show that no unfinished output stays.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "capture/raw_writer.h"
#include "run/option_texts.h"
#include "test_capture_support.h"
#include "test_capture_synthetic.h"

namespace retrace {
namespace {

using testing::read_file;
using testing::run_retrace;
#ifndef _WIN32
using testing::run_shell;
#endif
using testing::TempDir;

// Both ends are included, so range(25, 32) asks for 8 periods.
std::string range(std::uint32_t first, std::uint32_t last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

#ifndef _WIN32  // for /dev/full
// The caller compares a listing from before its renders with one from after, so partial files that
// were already there do not fail it.
std::vector<std::string> partial_files_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) out.push_back(entry.path().string());
  }
  return out;
}
#endif

TEST(RawStream, RecordIsIndicesThenPaletteWordsBgrOpaque) {
  TempDir dir;
  RawWriter writer(dir.file("two.pal8"));
  ASSERT_TRUE(writer.open());
  const testing::SyntheticPeriod a(3), b(4);
  ASSERT_TRUE(writer.write(a.image()));
  ASSERT_TRUE(writer.write(b.image()));
  // Until finish() the directory must not hold just the final name, so a reader cannot take a
  // half-written stream for a whole one.
  EXPECT_TRUE(dir.names() != std::vector<std::string>{"two.pal8"}) << "not in place before it is complete";
  ASSERT_TRUE(writer.finish()) << writer.error();
  EXPECT_EQ(dir.names(), std::vector<std::string>{"two.pal8"});
  const auto bytes = read_file(dir.file("two.pal8"));
  // A record is 64,000 index bytes and 256 palette words of 4 bytes: 65,024 in all.
  ASSERT_EQ(bytes.size(), 2u * 65024u);
  for (int r = 0; r < 2; ++r) {
    const testing::SyntheticPeriod& p = r == 0 ? a : b;
    const std::uint8_t* record = bytes.data() + r * 65024;
    EXPECT_TRUE(std::equal(p.pixels.begin(), p.pixels.end(), record));
    for (std::size_t e = 0; e < 256; ++e) {
      const std::uint8_t* word = record + 64000 + 4 * e;
      // Widens a 6-bit level to 8 bits by repeating its top two bits at the bottom, so 0 stays 0,
      // 32 becomes 130 and 63 becomes 255.
      const auto level8 = [&](int c) {
        const std::uint8_t l = p.dac[3 * e + std::size_t(c)];
        return std::uint8_t((l << 2) | (l >> 4));
      };
      // The dac holds red, green, blue and the word blue, green, red, so byte 0 is checked against
      // channel 2.
      ASSERT_EQ(word[0], level8(2)) << "blue of " << e;
      ASSERT_EQ(word[1], level8(1)) << "green of " << e;
      ASSERT_EQ(word[2], level8(0)) << "red of " << e;
      ASSERT_EQ(word[3], 0xFF);
    }
  }
}

TEST(RawStream, AWriteThatStopsPartWayGoesOnFromTheNextUnwrittenByte) {
  // Two parts of 64,000 and 1,024 bytes, as a period's record; `done` bytes
  // taken by one write. Expected: parts left, bytes skipped in the first of them.
  struct Case {
    std::size_t done;
    int left;
    std::size_t skipped;
  };
  // The counts lie on both sides of the boundary between the parts. With 64,001 written, the first
  // part is used up and one byte of the second is gone: one part left, 1 byte skipped.
  const Case cases[] = {{1, 2, 1}, {63999, 2, 63999}, {64000, 1, 0}, {64001, 1, 1}, {65023, 1, 1023}, {65024, 0, 0}};
  static char pixels[64000], palette[1024];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.done);
    // Built anew for each case, because skip_written changes both the entries and the pointer.
    iovec parts[2] = {{pixels, sizeof pixels}, {palette, sizeof palette}};
    iovec* next = parts;
    const int left = skip_written(next, 2, c.done);
    ASSERT_EQ(left, c.left);
    if (left == 0) continue;
    // What is left is the tail of the array: two left starts at parts[0], one left at parts[1].
    // With none left this would be past the end, hence the continue above.
    const iovec& first = parts[2 - left];
    EXPECT_EQ(next, &first);
    const char* const base = left == 2 ? pixels : palette;
    const std::size_t size = left == 2 ? sizeof pixels : sizeof palette;
    EXPECT_EQ(static_cast<const char*>(next->iov_base), base + c.skipped);
    // The length must shrink by as much as the base moves, so the part still ends where it did:
    // after 65,023 bytes, base + 1023 and length 1.
    EXPECT_EQ(next->iov_len, size - c.skipped);
  }
}

TEST(Render, ARangeIsThatSliceOfTheWholeStream) {
  TempDir dir;
  ASSERT_EQ(run_retrace({"--quiet", "--periods", range(0, 40), "--render", dir.file("all.pal8")}), 0);
  ASSERT_EQ(run_retrace({"--quiet", "--periods", range(25, 32), "--render", dir.file("part.pal8")}), 0);
  const auto all = read_file(dir.file("all.pal8"));
  const auto part = read_file(dir.file("part.pal8"));
  ASSERT_EQ(all.size(), 41u * 65024u);
  ASSERT_EQ(part.size(), 8u * 65024u);
  // Period 25 starts at byte 25 * 65,024 = 1,625,600 of the whole stream. The size checks above
  // keep the comparison inside both buffers.
  EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin() + 25 * 65024));
}

#ifndef _WIN32  // Linux's /dev/full
// Writing to /dev/full fails with "No space left on device". The links give that device names with
// the different output extensions.
TEST(Render, AFullDeviceFailsWithTheReasonAndLeavesNothing) {
  TempDir dir;
  struct Case {
    std::string target;  // a name that leads to /dev/full
    bool link;
  };
  const Case cases[] = {{"/dev/full", false}, {"full.pal8", true}, {"full.mkv", true}, {"full.mp4", true}};
  const auto dev_before = partial_files_in("/dev");
  for (const Case& c : cases) {
    const std::string target = c.link ? dir.file(c.target) : c.target;
    if (c.link) std::filesystem::create_symlink("/dev/full", target);
    ::testing::internal::CaptureStderr();
    const int status = run_retrace({"--quiet", "--periods", range(0, 60), "--render", target});
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << c.target;
    EXPECT_NE(message.find(target + ": "), std::string::npos) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    if (c.link) {
      // Renaming a finished or temporary file over the target would replace the link with a plain
      // file; this would show it.
      EXPECT_TRUE(std::filesystem::is_symlink(target)) << "the link stays a link";
      // Removes the link itself, not the device, so that the directory can be checked for
      // leftovers at the end.
      std::filesystem::remove(target);
    }
  }
  EXPECT_TRUE(dir.names().empty());
  EXPECT_EQ(partial_files_in("/dev"), dev_before);
}
#endif

#ifndef _WIN32  // runs bash
// bash counts this limit in 1,024-byte blocks, so 300 is 307,200 bytes and the raw stream crosses
// it in its fifth record. The messages go to a second directory, so the first must end up empty.
TEST(Render, AFileSizeLimitMidWayRemovesTheTemporaryFile) {
  TempDir dir, messages;
  for (const char* name : {"big.pal8", "big.mkv"}) {
    const std::string err = messages.file("err");
    const int status = run_shell("ulimit -f 300; \"$RETRACE\" --quiet --render " + dir.file(name) +
                                 " 2>" + err);
    EXPECT_EQ(status, 1) << name;
    const auto message = read_file(err);
    const std::string text(message.begin(), message.end());
    EXPECT_NE(text.find(dir.file(name) + ": write failed: File too large"), std::string::npos) << text;
    EXPECT_TRUE(dir.names().empty()) << name;
  }
}
#endif

TEST(Render, AMissingDirectoryFailsClearlyAndCreatesNothing) {
  TempDir dir;
  const std::string missing = dir.file("no-such-dir");
  const std::vector<std::vector<std::string>> commands = {
      {"--render", missing + "/show.pal8"},
      {"--render", missing + "/show.mkv"},
      {"--render", missing + "/show.mp4"},
      {"--render", missing + "/f%05d.png"},
      {"--screenshot", "3", missing + "/shot.png"},
  };
  // A copy, since --quiet is put in front; the output path stays last and names the case in a
  // failure.
  for (auto args : commands) {
    args.insert(args.begin(), "--quiet");
    ::testing::internal::CaptureStderr();
    const int status = run_retrace(args);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << args.back();
    EXPECT_NE(message.find(missing + "/"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(Render, ADirectoryInTheWayIsAnError) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("show.mkv"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_retrace({"--quiet", "--periods", range(0, 3), "--render", dir.file("show.mkv")}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"show.mkv"});
}

// A signal in the middle of a render: the render stops, removes what it
// wrote, says so and exits with 128 + the signal; a file that was there
// before stays as it was.
#ifndef _WIN32  // raises a signal; the console's Ctrl+C is sent to the program by scripts/test-windows
TEST(Render, AnInterruptRemovesTheUnfinishedOutput) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"show.mkv", SIGINT}, {"show.mp4", SIGTERM}, {"show.pal8", SIGINT}, {"f%04d.png", SIGTERM}};
  for (const Case& c : cases) {
    // Each case starts with an earlier show.mkv: for the first it is the target itself, for the
    // others a neighbour that must survive the clean-up.
    TempDir dir;
    {
      std::ofstream old(dir.file("show.mkv"));
      old << "an earlier render";
    }
    RenderHooks hooks;
    hooks.after_period = [&](std::uint32_t period) {
      // raise returns only after the handler has run, so the signal always lands at the same point
      // of the render.
      if (period == 20) std::raise(c.signal);
    };
    ::testing::internal::CaptureStderr();
    const int status = run_retrace({"--quiet", "--render", dir.file(c.name)}, &hooks);
    const std::string message = ::testing::internal::GetCapturedStderr();
    // 130 for SIGINT (2) and 143 for SIGTERM (15).
    EXPECT_EQ(status, 128 + c.signal) << c.name;
    EXPECT_NE(message.find("interrupted by " + std::string(c.signal == SIGINT ? "SIGINT" : "SIGTERM")),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(dir.file(c.name)), std::string::npos) << message;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"show.mkv"}) << c.name;
    const auto old = read_file(dir.file("show.mkv"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "an earlier render");
  }
  // The handlers are the caller's again.
  struct sigaction now {};
  // With no new action given, sigaction only reads the current one.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}
#endif

#ifndef _WIN32  // raises a signal; the console's Ctrl+C is sent to the program by scripts/test-windows
TEST(Render, AnInterruptedScreenshotWritesNothing) {
  TempDir dir;
  RenderHooks hooks;
  hooks.after_period = [](std::uint32_t period) {
    // Comes well before the wanted period 30, while the show is still being run up to it.
    if (period == 5) std::raise(SIGINT);
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_retrace({"--screenshot", "30", dir.file("shot.png")}, &hooks), 130);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(dir.names().empty());
}
#endif

#ifndef _WIN32  // runs bash
TEST(Render, AClosedPipeStopsQuietlyWithAFailureStatus) {
  TempDir dir;
  const std::string err = dir.file("err");
  // head leaves after 100 bytes, less than one record. Without pipefail the pipeline would report
  // head's success and hide the program's status.
  const int status = run_shell("set -o pipefail; \"$RETRACE\" --render - 2>" + err + " | head -c 100 >/dev/null");
  EXPECT_NE(status, 0);
  EXPECT_TRUE(read_file(err).empty()) << "no message for a reader that has gone";
}
#endif

#ifndef _WIN32  // runs bash
// Runs the real program, because run_retrace records a test failure of its own when the command
// line does not parse.
TEST(Render, BadCommandLineExitsWithStatusTwoAndOneLine) {
  TempDir dir;
  const std::string err = dir.file("err");
  for (const std::string args : {"--render show.avi", "--periods 9-1 --render a.mkv", "--scale 12 --render a.mkv"}) {
    EXPECT_EQ(run_shell("\"$RETRACE\" " + args + " 2>" + err), 2) << args;
    const auto message = read_file(err);
    const std::string text(message.begin(), message.end());
    // The reason, then where the options are: not the whole help.
    EXPECT_EQ(text.rfind("retrace: ", 0), 0u) << text;
    // All that follows the first line must be the hint. Without a newline, npos + 1 wraps to 0 and
    // the whole text is compared, which then fails.
    EXPECT_EQ(text.substr(text.find('\n') + 1), usage_hint) << text;
  }
}
#endif

}  // namespace
}  // namespace retrace
