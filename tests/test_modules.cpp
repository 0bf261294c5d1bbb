// The module lookup: the directories it searches (never the working
// directory), and what becomes of a module that is not this program's: one
// built for another interface, one with no interface at all, one whose
// libraries are missing. Fixture modules (tests/fixtures/) stand in for
// them, loaded in-process and by a copy of the program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "looks/renderer_choice.h"
#include "modules/modules.h"
#include "platform/screen_look.h"
#include "test_capture_support.h"

extern char** environ;

namespace retrace {
namespace {

using testing::TempDir;

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

TEST(ModuleDirectories, ComeFromTheExecutableAndTheConfiguredPlaceOnly) {
  const ModulePlaces debian{"/usr/lib/x86_64-linux-gnu/retrace", "../lib/x86_64-linux-gnu/retrace"};
  struct Case {
    const char* what;
    std::string executable;
    ModulePlaces places;
    std::vector<std::string> directories;
  };
  const std::vector<Case> cases = {
      {"a build tree", "/home/ada/retrace/build/retrace", debian,
       {"/home/ada/retrace/build", "/home/ada/retrace/lib/x86_64-linux-gnu/retrace",
        "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"installed: both ways lead to one directory", "/usr/bin/retrace", debian,
       {"/usr/bin", "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"installed elsewhere, then moved", "/opt/retrace/bin/retrace", debian,
       {"/opt/retrace/bin", "/opt/retrace/lib/x86_64-linux-gnu/retrace", "/usr/lib/x86_64-linux-gnu/retrace"}},
      {"the executable's path unreadable (no /proc)", "", debian, {"/usr/lib/x86_64-linux-gnu/retrace"}},
      {"a relative executable path", "bin/retrace", debian, {"/usr/lib/x86_64-linux-gnu/retrace"}},
      {"a relative configured directory", "", {"lib/retrace", "../lib/retrace"}, {}},
      {"trailing slashes", "/usr/bin/retrace", {"/usr/lib/retrace/", "../lib/retrace/"},
       {"/usr/bin", "/usr/lib/retrace"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> directories = module_directories(c.executable, c.places);
    EXPECT_EQ(directories, c.directories);
    for (const std::string& directory : directories) EXPECT_TRUE(is_absolute(directory)) << directory;
  }
}

TEST(ModuleDirectories, ThisBuildConfiguresAnAbsoluteAndARelativePlace) {
  const ModulePlaces places = configured_module_places();
  EXPECT_TRUE(is_absolute(places.installed_dir)) << places.installed_dir;
  EXPECT_FALSE(places.installed_from_bindir.empty());
  EXPECT_FALSE(is_absolute(places.installed_from_bindir)) << places.installed_from_bindir;
  EXPECT_TRUE(is_absolute(executable_path())) << executable_path();
}

void put_file(const std::string& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST(ModuleLoading, OnlyAModuleOfThisInterfaceIsCalled) {
  struct Case {
    const char* what;
    const char* fixture;  // null: no module at all
    bool loads;
    std::vector<std::string> says;  // besides the module's path
  };
  const std::vector<Case> cases = {
      {"this interface", RETRACE_FIXTURE_CURRENT, true, {}},
      {"another interface", RETRACE_FIXTURE_STALE, false,
       {"built for module interface " + std::to_string(module_interface + 1),
        "needs " + std::to_string(module_interface)}},
      {"no interface", RETRACE_FIXTURE_UNVERSIONED, false,
       {"no module interface version", "needs interface " + std::to_string(module_interface)}},
      {"a library it needs is missing", RETRACE_FIXTURE_UNLOADABLE, false,
       {"cannot load", "libretrace_fixture_absent.so"}},
      {"no such module", nullptr, false, {"is in none of: "}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A name of its own for each case: a module once loaded stays loaded.
    const std::string name = "libretrace_fixture_case" + std::to_string(++number) + ".so";
    if (c.fixture != nullptr) put_file(c.fixture, dir.path() / name);
    std::string error;
    void* entry = load_module_entry({dir.path().string()}, name.c_str(), "retrace_fixture_answer", error);
    if (c.loads) {
      ASSERT_NE(entry, nullptr) << error;
      EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 42);
      continue;
    }
    EXPECT_EQ(entry, nullptr);
    EXPECT_NE(error.find(c.fixture != nullptr ? dir.file(name) : dir.path().string()), std::string::npos) << error;
    for (const std::string& words : c.says) EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A copy of the program in a directory of its own (bin/), run from another
// (work/): its modules, if any, are whatever the test puts beside it.
class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(work());
    put_file(RETRACE_BINARY, bin() / "retrace");
  }
  std::filesystem::path bin() const { return root_.path() / "bin"; }
  std::filesystem::path work() const { return root_.path() / "work"; }

  struct Run {
    int status = -1;
    std::string error_text;
  };
  // Runs the copy in work/ with no display at all, so that a window run
  // ends at once; returns its exit status and standard error.
  Run run(std::vector<std::string> args) const {
    const std::string err_path = (root_.path() / "stderr").string();
    args.insert(args.begin(), (bin() / "retrace").string());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool drop = false;
      for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=",
                               "SDL_VIDEODRIVER="})
        drop = drop || entry.rfind(name, 0) == 0;
      if (!drop) env.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string dir = work().string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null_fd = open("/dev/null", O_RDWR);
      if (err_fd < 0 || null_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(err_fd, STDERR_FILENO);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    Run result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(err_path);
    std::stringstream text;
    text << in.rdbuf();
    result.error_text = text.str();
    return result;
  }

  TempDir root_;
};

// The ways into a module: a video render, the window and the terminal.
struct ModuleUse {
  const char* module;
  std::vector<std::string> args;
};
std::vector<ModuleUse> module_uses() {
  std::vector<ModuleUse> uses = {{video_module, {"--render", "out.mkv", "--periods", "0-0", "--quiet"}}};
#ifdef RETRACE_WINDOW
  uses.push_back({window_module, {}});
#endif
  uses.push_back({terminal_module, {"--terminal"}});
  return uses;
}

TEST_F(ProgramCopy, RefusesAModuleThatIsNotItsOwnInOneLine) {
  struct Case {
    const char* what;
    const char* fixture;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"another interface", RETRACE_FIXTURE_STALE,
       "was built for module interface " + std::to_string(module_interface + 1)},
      {"no interface", RETRACE_FIXTURE_UNVERSIONED, "has no module interface version"},
      {"a library it needs is missing", RETRACE_FIXTURE_UNLOADABLE, "libretrace_fixture_absent.so"},
  };
  for (const ModuleUse& use : module_uses()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(use.module) + ", " + c.what);
      put_file(c.fixture, bin() / use.module);
      const Run result = run(use.args);
      EXPECT_EQ(result.status, 1) << result.error_text;
      EXPECT_EQ(result.error_text.rfind("retrace: ", 0), 0u) << result.error_text;
      EXPECT_EQ(result.error_text.find('\n'), result.error_text.size() - 1) << "one line: " << result.error_text;
      EXPECT_NE(result.error_text.find((bin() / use.module).string()), std::string::npos) << result.error_text;
      EXPECT_NE(result.error_text.find(c.says), std::string::npos) << result.error_text;
      EXPECT_FALSE(std::filesystem::exists(work() / "out.mkv"));
      std::filesystem::remove(bin() / use.module);
    }
  }
}

TEST_F(ProgramCopy, CallsItsOwnModuleBesideIt) {
  // The fixture of this interface ends the program with status 98 when its
  // entry is called: the copy found it beside itself, checked and called it.
  for (const ModuleUse& use : module_uses()) {
    SCOPED_TRACE(use.module);
    put_file(RETRACE_FIXTURE_CURRENT, bin() / use.module);
    const Run result = run(use.args);
    EXPECT_EQ(result.status, 98) << result.error_text;
    EXPECT_EQ(result.error_text, "fixture module called\n");
    std::filesystem::remove(bin() / use.module);
  }
}

TEST_F(ProgramCopy, NeverLoadsAModuleFromTheWorkingDirectory) {
  // Files named like the modules in the working directory, which would
  // exit with status 99 the moment they were loaded. The copy has no module
  // beside it; whatever it finds elsewhere (an installed retrace, or
  // nothing), it must not be these.
  for (const ModuleUse& use : module_uses()) {
    SCOPED_TRACE(use.module);
    put_file(RETRACE_FIXTURE_LOUD, work() / use.module);
    const Run result = run(use.args);
    EXPECT_NE(result.status, 99) << result.error_text;
    EXPECT_EQ(result.error_text.find("fixture module loaded"), std::string::npos) << result.error_text;
  }
}

// The interface number stands for one layout of what the program hands the
// window and terminal modules. A change to a request under the same number
// fails here; a new number needs its layouts in the tables.
TEST(ModuleInterface, EachNumberPinsOneLayoutOfTheWindowRequest) {
  struct Layout {
    std::uint32_t interface;
    std::size_t size, start_ns, key_periods, commands_path, key_count, start_period, look, renderer, fullscreen,
        integer_scale, stats, has_start;
  };
  constexpr Layout layouts[] = {
      {5, 40, 0, 8, 16, 24, 28, 32, 33, 34, 35, 36, 37},
      {6, 40, 0, 8, 16, 24, 28, 32, 33, 34, 35, 36, 37},  // RunAhead gained the keyframes count
  };
  const Layout* pinned = nullptr;
  for (const Layout& l : layouts) pinned = l.interface == module_interface ? &l : pinned;
  ASSERT_NE(pinned, nullptr) << "interface " << module_interface << " has no layout in the table";
  EXPECT_EQ(sizeof(WindowRequest), pinned->size);
  EXPECT_EQ(offsetof(WindowRequest, start_ns), pinned->start_ns);
  EXPECT_EQ(offsetof(WindowRequest, key_periods), pinned->key_periods);
  EXPECT_EQ(offsetof(WindowRequest, commands_path), pinned->commands_path);
  EXPECT_EQ(offsetof(WindowRequest, key_count), pinned->key_count);
  EXPECT_EQ(offsetof(WindowRequest, start_period), pinned->start_period);
  EXPECT_EQ(offsetof(WindowRequest, look), pinned->look);
  EXPECT_EQ(offsetof(WindowRequest, renderer), pinned->renderer);
  EXPECT_EQ(offsetof(WindowRequest, fullscreen), pinned->fullscreen);
  EXPECT_EQ(offsetof(WindowRequest, integer_scale), pinned->integer_scale);
  EXPECT_EQ(offsetof(WindowRequest, stats), pinned->stats);
  EXPECT_EQ(offsetof(WindowRequest, has_start), pinned->has_start);
  // The look and the renderer travel as their numbers: these are the numbers the module reads.
  EXPECT_EQ(static_cast<int>(Look::sharp), 0);
  EXPECT_EQ(static_cast<int>(Look::pixels), 1);
  EXPECT_EQ(static_cast<int>(Look::crt), 2);
  EXPECT_EQ(static_cast<int>(RendererChoice::automatic), 0);
  EXPECT_EQ(static_cast<int>(RendererChoice::gl), 1);
  EXPECT_EQ(static_cast<int>(RendererChoice::cpu), 2);
}

TEST(ModuleInterface, EachNumberPinsOneLayoutOfTheTerminalRequest) {
  struct Layout {
    std::uint32_t interface;
    std::size_t size, key_periods, commands_path, drawing, key_count, start_period, look, stats, has_start, keep_open;
  };
  constexpr Layout layouts[] = {
      {5, 40, 0, 8, 16, 24, 28, 32, 33, 34, 35},
      {6, 40, 0, 8, 16, 24, 28, 32, 33, 34, 35},
  };
  const Layout* pinned = nullptr;
  for (const Layout& l : layouts) pinned = l.interface == module_interface ? &l : pinned;
  ASSERT_NE(pinned, nullptr) << "interface " << module_interface << " has no layout in the table";
  EXPECT_EQ(sizeof(TerminalRequest), pinned->size);
  EXPECT_EQ(offsetof(TerminalRequest, key_periods), pinned->key_periods);
  EXPECT_EQ(offsetof(TerminalRequest, commands_path), pinned->commands_path);
  EXPECT_EQ(offsetof(TerminalRequest, drawing), pinned->drawing);
  EXPECT_EQ(offsetof(TerminalRequest, key_count), pinned->key_count);
  EXPECT_EQ(offsetof(TerminalRequest, start_period), pinned->start_period);
  EXPECT_EQ(offsetof(TerminalRequest, look), pinned->look);
  EXPECT_EQ(offsetof(TerminalRequest, stats), pinned->stats);
  EXPECT_EQ(offsetof(TerminalRequest, has_start), pinned->has_start);
  EXPECT_EQ(offsetof(TerminalRequest, keep_open), pinned->keep_open);
}

}  // namespace
}  // namespace retrace
