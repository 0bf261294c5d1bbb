// One table of command scripts (tests/fixtures/command_scripts.txt) through
// the headless reader, the window (under Xvfb) and the terminal (in tmux):
// the same pictures, byte for byte those --screenshot N gives, the same lines
// said and the same exit status. The page runs the same table
// (tests/web/command_scripts.test.mjs).
#include "tests/test_xvfb_support.h"

#include <filesystem>
#include <fstream>

#include "tests/command_script_cases.h"
#include "tests/screenshot_reference.h"
#include "tests/terminal_test_support.h"
#include "test_capture_support.h"

namespace retrace {
namespace {

using testing::Retrace;
using testing::ScriptCase;
using testing::TempDir;

// The table is parsed once, at the first call, and the reference stays good for the rest of the
// run.
const std::vector<ScriptCase>& cases() {
  static const std::vector<ScriptCase> all =
      testing::read_script_cases(RETRACE_SOURCE_DIR "/tests/fixtures/command_scripts.txt");
  return all;
}

// A closing newline adds no empty line: "a\nb\n" gives two lines and empty text none, so a case
// that says nothing matches an empty list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A case's directory: its command file, where its pictures are saved.
std::string write_case(const TempDir& dir, const ScriptCase& c) {
  // The bare name is returned, not a path, because each run starts inside the case's directory;
  // the pictures' relative names land there too.
  const std::string name = c.name + ".commands";
  std::ofstream(dir.file(name)) << c.text;
  return name;
}

void expect_case(const ScriptCase& c, const TempDir& dir, const std::string& said, int status) {
  for (const auto& [file, period] : c.shots) {
    const std::vector<char> made = testing::file_bytes(dir.file(file));
    ASSERT_FALSE(made.empty()) << file << " (period " << period << ") was not written";
    // Compared inside EXPECT_TRUE so that a mismatch does not print both PNG files byte by byte.
    EXPECT_TRUE(made == testing::reference_png(period)) << file << " is not the picture of period " << period;
  }
  std::vector<std::string> expected;
  for (const std::string& line : c.said) expected.push_back("retrace: " + line);
  EXPECT_EQ(lines_of(said), expected);
  EXPECT_EQ(status, c.status);
}

// The tests below loop over the table and would pass on an empty one, so its size is checked here.
TEST(CommandScripts, TheTableHasItsCases) {
  ASSERT_GE(cases().size(), 4u);
  for (const ScriptCase& c : cases()) {
    EXPECT_FALSE(c.text.empty()) << c.name;
    EXPECT_GE(c.status, 0) << c.name;
  }
}

TEST(CommandScripts, Headless) {
  for (const ScriptCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The output and the exit status are complete only once the program has ended, so the wait
    // must succeed before they are compared.
    Retrace run({"--commands", write_case(dir, c)}, {}, dir.path().string());
    ASSERT_TRUE(run.wait(testing::prompt_limit));
    expect_case(c, dir, run.error_text(), run.exit_status());
  }
}

#ifdef RETRACE_WINDOW
using testing::XvfbWindow;

TEST_F(XvfbWindow, CommandScriptsInTheWindow) {
  for (const ScriptCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Retrace run({"--explore", "--commands", write_case(dir, c)}, env(), dir.path().string());
    ASSERT_TRUE(run.wait(testing::prompt_limit)) << "the script's quit did not end the window";
    expect_case(c, dir, run.error_text(), run.exit_status());
  }
}
#endif

TEST(CommandScripts, InTheTerminal) {
  if (!testing::have_program("tmux")) GTEST_SKIP() << "tmux is not installed (scripts/deps test)";
  for (const ScriptCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string name = write_case(dir, c);
    // The program draws in the pane, so what it says goes to a file instead. The `;` before echo
    // records the status whether the run succeeds or fails.
    testing::TmuxPane pane(dir,
                           "cd " + testing::quoted(dir.path().string()) + " && " + testing::quoted(RETRACE_BINARY) +
                               " --terminal --explore --commands " + name + " 2>said.txt; echo $? >status.txt\n",
                           80, 25);
    // The shell creates status.txt empty before echo writes to it, so its existence proves
    // nothing. The newline shows that the number is whole, which std::stoi needs, and that the
    // program has ended, so said.txt is complete.
    ASSERT_TRUE(testing::wait_for([&] { return testing::file_text(dir.file("status.txt")).find('\n') != std::string::npos; },
                                  testing::prompt_limit))
        << "the script's quit did not end it: " << pane.text();
    expect_case(c, dir, testing::file_text(dir.file("said.txt")), std::stoi(testing::file_text(dir.file("status.txt"))));
  }
}

}  // namespace
}  // namespace retrace
