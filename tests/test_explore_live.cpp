// Explore mode driven while it runs: a FIFO's lines reach an open window as
// they are written, a signal ends a long command file at once, --stats
// reports the same figures; and command files that cannot be read are one
// clear line, never an abort.
#include "tests/test_xvfb_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/screenshot_reference.h"
#include "test_capture_support.h"

namespace retrace {
namespace {

using testing::Retrace;
using testing::TempDir;

// Writes `text` to the FIFO at `path` as one writer that then closes it,
// waiting (a hang limit only) for its reader.
void write_fifo(const std::string& path, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  int fd = -1;
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(fd, 0) << "nobody reads " << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

TEST(ExploreLive, ACommandFileThatCannotBeReadIsOneLineAndStatusOne) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--commands", "folder"}, "retrace: folder: Is a directory\n"},
      {{"--commands", "missing.commands"}, "retrace: missing.commands: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Retrace run(c.args, {}, dir.path().string());
    ASSERT_TRUE(run.wait(testing::prompt_limit));
    EXPECT_EQ(run.exit_status(), 1);
    EXPECT_FALSE(run.killed_by_signal());
    EXPECT_EQ(run.error_text(), c.said);
  }
}

TEST(ExploreLive, HeadlessTakesAFifosLinesAsTheyComeAndEndsWithIt) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("in").c_str(), 0600), 0);
  Retrace run({"--commands", "in"}, {}, dir.path().string());
  // The first picture is saved before the rest of the file is written.
  write_fifo(dir.file("in"), "goto 2500\nscreenshot first.png\n");
  EXPECT_TRUE(testing::wait_for_file(dir.file("first.png"), run) == testing::reference_png(2500));
  // Its writer has gone: that was the whole file.
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
}

TEST(ExploreLive, ASignalEndsALongCommandFileAtOnce) {
  TempDir dir;
  {
    std::ofstream script(dir.file("long.commands"));
    for (int i = 0; i < 3000; ++i) script << "step 1\nscreenshot\n";
  }
  Retrace run({"--commands", "long.commands", "--start", "100"}, {}, dir.path().string());
  ASSERT_FALSE(testing::wait_for_file(dir.file("retrace-0101.png"), run).empty()) << run.error_text();
  run.signal(SIGTERM);
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 128 + SIGTERM);
  EXPECT_FALSE(run.killed_by_signal()) << "ended by its own way out, not the default action";
  EXPECT_FALSE(std::filesystem::exists(dir.file("retrace-3100.png"))) << "the file ran to its end";
  EXPECT_NE(run.error_text().find("retrace: interrupted\n"), std::string::npos) << run.error_text();
}

#ifdef RETRACE_WINDOW
using testing::XvfbWindow;

TEST_F(XvfbWindow, AFifoDrivesAnOpenWindowOneWriterAfterAnother) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("in").c_str(), 0600), 0);
  Retrace run({"--explore", "--start", "100", "--commands", "in"}, env(), dir.path().string());
  ASSERT_NE(wait_for_window(run), 0u) << "no window without a writer: " << run.error_text();
  write_fifo(dir.file("in"), "goto 3000\nscreenshot a.png\n");
  EXPECT_TRUE(testing::wait_for_file(dir.file("a.png"), run) == testing::reference_png(3000));
  write_fifo(dir.file("in"), "step -3\nscreenshot b.png\n");
  EXPECT_TRUE(testing::wait_for_file(dir.file("b.png"), run) == testing::reference_png(2997));
  write_fifo(dir.file("in"), "quit\n");
  ASSERT_TRUE(run.wait(testing::prompt_limit)) << "quit did not end the window";
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
}

TEST_F(XvfbWindow, ASignalEndsTheWindowsLongCommandFileAtOnce) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    {
      std::ofstream script(dir.file("long.commands"));
      for (int i = 0; i < 3000; ++i) script << "step 1\nscreenshot\n";
    }
    Retrace run({"--explore", "--commands", "long.commands", "--start", "100"}, env(), dir.path().string());
    ASSERT_FALSE(testing::wait_for_file(dir.file("retrace-0101.png"), run).empty()) << run.error_text();
    run.signal(signal);
    ASSERT_TRUE(run.wait(testing::prompt_limit));
    EXPECT_EQ(run.exit_status(), 128 + signal);
    EXPECT_FALSE(run.killed_by_signal()) << "ended by its own way out, not the default action";
    EXPECT_FALSE(std::filesystem::exists(dir.file("retrace-3100.png"))) << "the file ran to its end";
    EXPECT_NE(run.error_text().find("retrace: interrupted\n"), std::string::npos) << run.error_text();
  }
}

TEST_F(XvfbWindow, ExploresStatsReportThePacingAndTheProcessorTime) {
  TempDir dir;
  std::ofstream(dir.file("play.commands")) << "goto 3000\nplay\nwait 0.5\npause\nquit\n";
  Retrace run({"--explore", "--stats", "--commands", "play.commands"}, env(), dir.path().string());
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
  const std::string said = run.error_text();
  for (const char* line : {"pictures made: ", "periods due while playing: ", "presented: ", "kept states: ",
                           "keyframes at the start: ", "processor time: "})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
}
#endif

}  // namespace
}  // namespace retrace
