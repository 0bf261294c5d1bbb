// Explore mode driven while it runs: a FIFO's lines reach an open window as
// they are written, a signal ends a long command file at once, --stats
// reports the same figures; and command files that cannot be read are one
// clear line, never an abort.
#include "tests/test_xvfb_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
  // The deadline uses the steady clock, so a change of the system time while waiting can neither
  // cut the wait short nor stretch it.
  const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
  int fd = -1;
  // A FIFO opened with O_WRONLY and O_NONBLOCK fails while no process has it open for reading, so
  // the open is retried every 20 ms. Without O_NONBLOCK the call itself would block until a reader
  // came, and the deadline would never be looked at.
  while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(fd, 0) << "nobody reads " << path;
  // The text goes in with a single write, and a short count fails the test. The close that follows
  // is what tells the reader that this writer has finished.
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// A client of the socket at `path`, once the program listens there.
class Client {
 public:
  // The program makes its socket some time after it starts, so connecting is tried again until the
  // limit. A constructor cannot return a failure: when time runs out fd_ stays -1, and the caller
  // has to ask connected() before it sends.
  explicit Client(const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + testing::prompt_limit;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array inside the address, so the copy is bounded by its size and always
    // ends in a null byte.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    while (std::chrono::steady_clock::now() < until) {
      // Each attempt takes a fresh socket, because POSIX leaves the state of a socket unspecified
      // after a failed connect.
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      ::close(fd_);
      // Marks the descriptor as gone, so that the destructor does not close it a second time and
      // connected() says false if this was the last attempt.
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  void send(const std::string& lines) const {
    // With MSG_NOSIGNAL a program that has already closed its end makes send fail with an error
    // here. Otherwise SIGPIPE would end the whole test program.
    ASSERT_EQ(::send(fd_, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));
  }
  // The next answer, one line of JSON (a hang limit only).
  std::string answer() {
    // Looks in the kept bytes before it polls: one read may bring several answers, and each call
    // must hand out just one. With two lines already in read_, two calls return without touching
    // the socket.
    for (;;) {
      const std::size_t end = read_.find('\n');
      if (end != std::string::npos) {
        std::string line = read_.substr(0, end);
        read_.erase(0, end + 1);
        return line;
      }
      pollfd p{fd_, POLLIN, 0};
      char buffer[4096];
      // The texts in brackets take the place of an answer. They are not JSON, so the caller's
      // comparison fails and prints which of the two happened: nothing came within 20 seconds, or
      // the connection ended.
      if (::poll(&p, 1, 20000) <= 0) return "(no answer)";
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return "(closed)";
      read_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  // Bytes received but not yet returned: whole answers still to be asked for, and perhaps the
  // start of one whose newline has not arrived.
  std::string read_;
};

TEST(ExploreLive, ACommandFileThatCannotBeReadIsOneLineAndStatusOne) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // The names are relative to the run's working directory, and the messages repeat them just as
  // they were given.
  const std::vector<Case> cases = {
      {{"--commands", "folder"}, "retrace: folder: Is a directory\n"},
      {{"--commands", "missing.commands"}, "retrace: missing.commands: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    Retrace run(c.args, {}, dir.path().string());
    ASSERT_TRUE(run.wait(testing::prompt_limit));
    EXPECT_EQ(run.exit_status(), 1);
    // Checked beside the status because an abort ends a process by a signal, which is not the same
    // as an exit with status 1.
    EXPECT_FALSE(run.killed_by_signal());
    EXPECT_EQ(run.error_text(), c.said);
  }
}

TEST(ExploreLive, HeadlessTakesAFifosLinesAsTheyComeAndEndsWithIt) {
  TempDir dir;
  // The FIFO has to exist before the program starts, or the name would be a missing file, which
  // ends the run with status 1.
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
    // Each pair moves on one period and saves it. From 100 the first picture is of period 101 and
    // the last, after 3000 steps, of 3100, so retrace-3100.png exists only if the script ran to
    // its end.
    for (int i = 0; i < 3000; ++i) script << "step 1\nscreenshot\n";
  }
  Retrace run({"--commands", "long.commands", "--start", "100"}, {}, dir.path().string());
  // Waits for the first picture, so that the signal arrives while the script is running and not
  // while the program is still starting.
  ASSERT_FALSE(testing::wait_for_file(dir.file("retrace-0101.png"), run).empty()) << run.error_text();
  run.signal(SIGTERM);
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  // 128 plus the signal's number is what a shell reports for a process killed by that signal, here
  // 143. The program has to return it by an ordinary exit.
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
  // No writer has opened the FIFO yet, so a program that blocked on opening it would never show
  // its window.
  ASSERT_NE(wait_for_window(run), 0u) << "no window without a writer: " << run.error_text();
  write_fifo(dir.file("in"), "goto 3000\nscreenshot a.png\n");
  EXPECT_TRUE(testing::wait_for_file(dir.file("a.png"), run) == testing::reference_png(3000));
  // The second writer comes after the first has closed. The step counts from where the first one
  // left the show: 3000 - 3 = 2997.
  write_fifo(dir.file("in"), "step -3\nscreenshot b.png\n");
  EXPECT_TRUE(testing::wait_for_file(dir.file("b.png"), run) == testing::reference_png(2997));
  write_fifo(dir.file("in"), "quit\n");
  ASSERT_TRUE(run.wait(testing::prompt_limit)) << "quit did not end the window";
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
}

TEST_F(XvfbWindow, TheSocketDrivesAnOpenWindowAndAnswersEveryLine) {
  TempDir dir;
  Retrace run({"--explore", "--start", "100", "--ipc", dir.file("ipc")}, env(), dir.path().string());
  ASSERT_NE(wait_for_window(run), 0u) << run.error_text();
  Client first(dir.file("ipc")), second(dir.file("ipc"));
  ASSERT_TRUE(first.connected() && second.connected());
  first.send("goto 3000\nscreenshot a.png\nstatus\n");
  EXPECT_EQ(first.answer(), "{\"ok\":true}");
  EXPECT_EQ(first.answer(), "{\"ok\":true}");
  // Reads the file without waiting for it, since the answer just received must mean that the
  // picture is already complete.
  EXPECT_TRUE(testing::file_bytes(dir.file("a.png")) == testing::reference_png(3000)) << "saved before its answer";
  const std::string status = first.answer();
  EXPECT_EQ(status.rfind("{\"ok\":true,\"period\":3000,", 0), 0u) << status;
  // The show runs at 70 periods a second: 3000 / 70 = 42.857, which is cut, not rounded, to 42.85.
  for (const char* field : {"\"time\":\"0:42.85\"", "\"paused\":true", "\"speed\":\"1x\"", "\"look\":\"sharp\"", "\"section\":"})
    EXPECT_NE(status.find(field), std::string::npos) << field << " in " << status;
  // The other client's lines go to the same session; its answers to it.
  second.send("fly\nstep -3\nscreenshot a.png\nscreenshot b.png\n");
  EXPECT_EQ(second.answer(), "{\"ok\":false,\"error\":\"unknown command 'fly'\"}");
  EXPECT_EQ(second.answer(), "{\"ok\":true}");
  EXPECT_EQ(second.answer(), "{\"ok\":false,\"error\":\"not saved: a.png exists (screenshot a.png replace replaces it)\"}");
  EXPECT_EQ(second.answer(), "{\"ok\":true}");
  EXPECT_TRUE(testing::file_bytes(dir.file("b.png")) == testing::reference_png(2997));
  first.send("quit\n");
  // The answer to quit must reach the client before the program ends and closes the connection.
  EXPECT_EQ(first.answer(), "{\"ok\":true}");
  ASSERT_TRUE(run.wait(testing::prompt_limit)) << "quit did not end the window";
  EXPECT_EQ(run.exit_status(), 0) << "a client's bad line is its own, not the run's: " << run.error_text();
  EXPECT_FALSE(std::filesystem::exists(dir.file("ipc"))) << "the socket is removed at the end";
}

TEST_F(XvfbWindow, ASignalEndsTheWindowsLongCommandFileAtOnce) {
  // Each signal gets a fresh directory and run, because the check on retrace-0101.png would
  // otherwise be met by the picture of the round before.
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
  // The stream is a temporary, closed at the end of this statement, so the whole script is on disk
  // before the program starts.
  std::ofstream(dir.file("play.commands")) << "goto 3000\nplay\nwait 0.5\npause\nquit\n";
  Retrace run({"--explore", "--stats", "--commands", "play.commands"}, env(), dir.path().string());
  ASSERT_TRUE(run.wait(testing::prompt_limit));
  EXPECT_EQ(run.exit_status(), 0) << run.error_text();
  const std::string said = run.error_text();
  // Only the labels are looked for. The figures after them depend on the machine and are not
  // compared.
  for (const char* line : {"pictures made: ", "periods due while playing: ", "presented: ", "kept states: ",
                           "keyframes at the start: ", "processor time: "})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
}
#endif

}  // namespace
}  // namespace retrace
