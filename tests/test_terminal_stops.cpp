// retrace --terminal stopped and continued from an interactive shell in
// tmux, as a user does with Ctrl+Z and fg: stopped, the shell has its
// terminal back as it was (its settings, the normal screen, the cursor, no
// mouse reports); continued, the program takes raw mode, the alternate
// screen and the mouse again and draws every cell again. Watching and
// explore mode alike, stopped by the key, by SIGTSTP, or by SIGSTOP (which
// cannot be caught: only the continuing is the program's).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "terminal_test_support.h"

namespace retrace {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::TmuxPane;

struct StopCase {
  const char* name;
  const char* args;
  int signal;  // 0: the key Ctrl+Z
  const char* shell;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Every cell drawn by the program: none left in the terminal's default
// colours, as a cell of a screen just cleared is.
bool every_cell_drawn(const TmuxPane& pane) {
  const CellGrid grid = pane.cells();
  if (grid.rows != pane.rows()) return false;
  for (const Cell& c : grid.cells)
    if (c.top == testing::default_colour || c.bottom == testing::default_colour) return false;
  return true;
}

class TerminalStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(TerminalStops, GiveTheTerminalBackAndTakeItAgainOnFg) {
  if (!testing::have_program("tmux")) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  const StopCase& c = GetParam();
  const std::string shell = c.shell;
  if (!testing::have_program(shell.substr(0, shell.find(' ')))) GTEST_SKIP() << c.shell << " is not installed";
  TempDir dir;
  TmuxPane pane(dir, "cd " + testing::quoted(dir.path().string()) + "\nexec env PS1='$ ' " + shell + "\n", 100, 30);
  // Types `command`, whose output goes to `file` once it is whole.
  const auto ran = [&](const std::string& command, const std::string& file) {
    pane.keys(testing::quoted(command + " > " + file + ".part; mv " + file + ".part " + file) + " Enter");
    return testing::wait_for([&] { return std::filesystem::exists(dir.file(file)); }, 10s);
  };
  ASSERT_TRUE(ran("stty -a", "stty-before"));
  const bool explore = std::string(c.args).find("--explore") != std::string::npos;
  pane.keys(testing::quoted("sh -c 'echo $$ > pid; exec \"$0\" \"$@\" 2> stderr' " RETRACE_BINARY " " +
                            std::string(c.args)) +
            " Enter");
  ASSERT_TRUE(testing::wait_for([&] { return pane.format("#{alternate_on}") == "1" && every_cell_drawn(pane); }, 20s))
      << "the picture did not come: " << testing::file_text(dir.file("stderr"));
  ASSERT_TRUE(testing::wait_for([&] { return std::filesystem::exists(dir.file("pid")); }, 10s));
  const int pid = std::stoi(testing::file_text(dir.file("pid")));

  if (c.signal == 0)
    pane.keys("C-z");
  else
    ::kill(pid, c.signal);
  EXPECT_TRUE(testing::wait_for([&] { return pane.text().find("Stopped") != std::string::npos; }, 10s))
      << "the shell did not report the program stopped";
  if (c.signal != SIGSTOP) {
    // Given back: the normal screen, the cursor shown, no mouse reports,
    // and the settings as they were (the shell reads its line again).
    EXPECT_EQ(pane.format("#{alternate_on},#{cursor_flag},#{mouse_any_flag}"), "0,1,0");
    EXPECT_TRUE(ran("stty -a", "stty-stopped")) << "the shell does not take a command";
    EXPECT_EQ(testing::file_text(dir.file("stty-stopped")), testing::file_text(dir.file("stty-before")));
  }

  pane.keys("fg Enter");
  const std::string tty = pane.format("#{pane_tty}");
  EXPECT_TRUE(testing::wait_for(
      [&] {
        const std::string settings = testing::command_output("stty -F " + tty + " -a");
        return pane.format("#{alternate_on},#{cursor_flag},#{mouse_any_flag}") == (explore ? "1,0,1" : "1,0,0") &&
               settings.find("-icanon") != std::string::npos && settings.find("-echo ") != std::string::npos &&
               every_cell_drawn(pane) && pane.text().find("Stopped") == std::string::npos;
      },
      10s))
      << "after fg: not raw, not on the alternate screen, or not every cell drawn again";

  pane.keys("q");
  EXPECT_TRUE(testing::wait_for([&] { return pane.format("#{alternate_on}") == "0"; }, 10s));
  EXPECT_TRUE(ran("echo $? > status; stty -a", "stty-after"));
  EXPECT_EQ(testing::file_text(dir.file("status")), "0\n") << testing::file_text(dir.file("stderr"));
  EXPECT_EQ(testing::file_text(dir.file("stty-after")), testing::file_text(dir.file("stty-before")));
}

// dash gives nothing of the terminal back itself when a job stops: what it
// reads with is what the program left. bash puts its own settings back, and
// is the shell to continue a program that SIGSTOP left in raw mode.
INSTANTIATE_TEST_SUITE_P(Ways, TerminalStops,
                         ::testing::Values(StopCase{"watching_ctrl_z", "--terminal=blocks", 0, "dash -i"},
                                           StopCase{"watching_sigtstp", "--terminal=blocks", SIGTSTP, "dash -i"},
                                           StopCase{"watching_sigstop", "--terminal=blocks", SIGSTOP, "bash --norc --noprofile -i"},
                                           StopCase{"explore_ctrl_z", "--terminal --explore --start 2700", 0, "dash -i"},
                                           StopCase{"explore_sigtstp", "--terminal --explore --start 2700", SIGTSTP, "dash -i"},
                                           StopCase{"explore_sigstop", "--terminal --explore --start 2700", SIGSTOP, "bash --norc --noprofile -i"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace retrace
