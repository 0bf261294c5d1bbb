// retrace --terminal on a terminal that stops reading, as an SSH link that
// stalls: a pty whose other end is read for the first bytes of the first
// picture and then no more. A signal must still end the program, at once and
// with its own status, the terminal's settings put back and the restoring
// bytes sent after what the terminal had taken (the rest of the pictures
// dropped).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "terminal_test_support.h"

namespace retrace {
namespace {

using namespace std::chrono_literals;

#ifdef RETRACE_SLOW_BUILD
constexpr auto hang_limit = 40s;
#else
constexpr auto hang_limit = 10s;
#endif

struct StallCase {
  const char* name;
  std::vector<std::string> args;
  int signal;
  unsigned short cols, rows, cell_w, cell_h;  // the pty's size; pixels 0 for none
};

// Reads what the master end has until `enough` bytes have come in all (or
// until it ends, or the time is up); returns what came.
std::string read_master(int master, std::size_t enough, std::chrono::seconds limit) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (bytes.size() < enough && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: every slave descriptor closed, all read
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class TerminalStalled : public ::testing::TestWithParam<StallCase> {};

TEST_P(TerminalStalled, ASignalEndsItAndTheTerminalIsGivenBack) {
  const StallCase& c = GetParam();
  testing::TempDir dir;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_path = ptsname(master);
  const winsize size{c.rows, c.cols, static_cast<unsigned short>(c.cols * c.cell_w),
                     static_cast<unsigned short>(c.rows * c.cell_h)};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  std::vector<std::string> all = {RETRACE_BINARY};
  all.insert(all.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err = dir.file("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    // A session of its own with the pty as its terminal, as a login has.
    setsid();
    const int tty = ::open(slave_path.c_str(), O_RDWR);
    const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || log < 0) _exit(127);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(log, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // The first bytes of the first picture, which is several times what the
  // pty holds: from here on nobody reads, and the program's writes stall.
  const std::string first = read_master(master, 16384, 30s);
  ASSERT_GE(first.size(), 16384u) << "the program did not start drawing: " << testing::file_text(err);
  ASSERT_EQ(kill(pid, c.signal), 0);

  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + hang_limit;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ::close(slave);
    ::close(master);
    FAIL() << "the program did not end within " << hang_limit.count() << " s of the signal: it waits on the terminal";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_TRUE(same_settings(before, after)) << "the terminal's settings were not put back";
  ::close(slave);
  // The rest comes through now: at most what the pty held when the pictures
  // were dropped, and the restoring bytes last, which show the cursor and
  // leave the alternate screen.
  const std::string rest = read_master(master, SIZE_MAX, 10s);
  ::close(master);
  const std::string tail = "\x1b[?25h\x1b[?1049l";
  EXPECT_TRUE(rest.size() >= tail.size() && rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0)
      << "the restoring bytes did not come last: " << rest.size() << " bytes after the stall";
  EXPECT_NE(testing::file_text(err).find("interrupted"), std::string::npos) << testing::file_text(err);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalStalled,
    ::testing::Values(
        // Blocks at 500x200 cells: some 100,000 cells, each a byte at least.
        StallCase{"blocks_sigterm", {"--terminal=blocks"}, SIGTERM, 500, 200, 0, 0},
        StallCase{"blocks_sigint", {"--terminal=blocks"}, SIGINT, 500, 200, 0, 0},
        StallCase{"blocks_sighup", {"--terminal=blocks"}, SIGHUP, 500, 200, 0, 0},
        StallCase{"blocks_sigquit", {"--terminal=blocks"}, SIGQUIT, 500, 200, 0, 0},
        // Cells of 10x20 pixels. Kitty at 500x200 cells: the picture 15 times
        // its size, 52 MB of RGB, which deflate makes 50 KB at the most even
        // where it is all one colour. Sixel at 300x100 cells: 8 times, the
        // fractal under the warp (period 2735) in explore mode, some 200 KB.
        StallCase{"kitty_sigterm", {"--terminal=kitty"}, SIGTERM, 500, 200, 10, 20},
        StallCase{"explore_sixel_sigterm", {"--terminal=sixel", "--explore", "--start", "2735"}, SIGTERM, 300, 100, 10, 20},
        StallCase{"explore_sigterm", {"--terminal", "--explore", "--start", "2700"}, SIGTERM, 500, 200, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace retrace
